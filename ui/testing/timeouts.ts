// Time limits of tests that take seconds even on a quiet machine (full-resolution pages,
// pictures of tens of megapixels). A limit only catches a hung test: a loaded 2-core machine
// may take many times as long, and that must not fail anything.

/** For a test whose quiet-machine time is up to about ten seconds. */
export const heavyTestTimeoutMs = 180_000;

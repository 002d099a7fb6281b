// The page's frames, counted, and a page thread held busy, for tests of work paced by frames.

/** Counts the page's frames from now on; `stop` ends the count. */
export function countFrames(): { frames: () => number; stop: () => void } {
  let frames = 0;
  let counting = true;
  const count = () => {
    frames += 1;
    if (counting) requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
  return { frames: () => frames, stop: () => (counting = false) };
}

/** Holds the page's thread for `ms` milliseconds. */
export function holdThread(ms: number): void {
  const end = performance.now() + ms;
  while (performance.now() < end);
}

// A small WebDriver client over fetch: the commands the end-to-end tests use, each with a
// time limit, and errors that carry the driver's own message.

const DEFAULT_TIMEOUT_MS = 30_000;

export class WebDriverError extends Error {
  constructor(command, status, body) {
    const value = body && body.value;
    super(
      `${command}: ${status} ${value && value.error ? `${value.error}: ${value.message}` : JSON.stringify(body)}`,
    );
    this.error = value && value.error;
  }
}

// Starts (true) or stops (false) a nearly transparent pixel at the page's corner changing
// every 30 ms, so that the page paints.
const KEEP_PAINTING = `const [on] = arguments;
  let dot = window.__e2ePaintDot;
  if (on && !dot) {
    dot = document.createElement('div');
    dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.004;pointer-events:none;z-index:2147483647';
    document.documentElement.append(dot);
    let n = 0;
    dot.timer = setInterval(() => (dot.style.background = n++ % 2 ? '#000' : '#fff'), 30);
    window.__e2ePaintDot = dot;
  } else if (!on && dot) {
    clearInterval(dot.timer);
    dot.remove();
    window.__e2ePaintDot = undefined;
  }`;

async function request(base, method, path, body, timeoutMs = DEFAULT_TIMEOUT_MS) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = { value: text };
  }
  if (!response.ok) throw new WebDriverError(`${method} ${path}`, response.status, parsed);
  return parsed.value;
}

/** Waits until the driver at `base` answers its status as ready. */
export async function waitForDriver(base, timeoutMs = 15_000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      const status = await request(base, 'GET', '/status', undefined, 2_000);
      if (status && status.ready !== false) return;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the WebDriver server at ${base} did not become ready: ${last}`);
}

/** One WebDriver session. */
export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
    // The driver ends a script at the session's script time-out; the client waits a little
    // longer than that, so a long script is ended by the driver with its own error rather than
    // cut by the client's default limit.
    this.scriptTimeoutMs = DEFAULT_TIMEOUT_MS;
  }

  static async create(base, capabilities, timeoutMs = 60_000) {
    const value = await request(
      base,
      'POST',
      '/session',
      { capabilities: { alwaysMatch: capabilities } },
      timeoutMs,
    );
    return new Session(base, value.sessionId);
  }

  command(method, path, body, timeoutMs) {
    return request(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  /** Runs `script` (a function body) in the page with `args`; answers its return value. */
  execute(script, ...args) {
    return this.command('POST', '/execute/sync', { script, args }, this.scriptWaitMs());
  }

  /** Runs `script`, whose last argument is the callback that ends it; answers what it got. */
  executeAsync(script, ...args) {
    return this.command('POST', '/execute/async', { script, args }, this.scriptWaitMs());
  }

  scriptWaitMs() {
    return Math.max(DEFAULT_TIMEOUT_MS, this.scriptTimeoutMs + 15_000);
  }

  async setTimeouts(timeouts) {
    await this.command('POST', '/timeouts', timeouts);
    if (typeof timeouts.script === 'number') this.scriptTimeoutMs = timeouts.script;
  }

  url() {
    return this.command('GET', '/url');
  }

  navigate(url) {
    return this.command('POST', '/url', { url });
  }

  title() {
    return this.command('GET', '/title');
  }

  windowRect() {
    return this.command('GET', '/window/rect');
  }

  windowHandles() {
    return this.command('GET', '/window/handles');
  }

  /**
   * A PNG screenshot of the current page, as bytes. Where the engine draws on the processor
   * (no GPU), the driver takes it at the page's next paint, which an idle page never makes:
   * one pixel nobody sees keeps changing until the screenshot is taken.
   */
  async screenshot() {
    await this.execute(KEEP_PAINTING, true);
    try {
      return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    } finally {
      // A page that went away meanwhile took its pixel with it.
      await this.execute(KEEP_PAINTING, false).catch(() => undefined);
    }
  }

  async delete() {
    await request(this.base, 'DELETE', `/session/${this.id}`, undefined, 15_000);
  }
}

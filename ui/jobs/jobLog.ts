// The log of one job: stamped lines, bounded however long a job talks, and the name of the
// file it is written to when the job ends.

/** The most lines a job log keeps; older lines are dropped. */
export const jobLogMaxLines = 8000;
/** The newest lines the job view shows. */
export const jobLogShownLines = 300;

const two = (n: number) => String(n).padStart(2, '0');

/** The local time of `date` as hh:mm:ss.mmm. */
export function logTimestamp(date: Date = new Date()): string {
  const ms = String(date.getMilliseconds()).padStart(3, '0');
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}.${ms}`;
}

/** The local time of `ms` as yyyymmdd_hhmmss. */
export function logFileStamp(ms: number): string {
  const d = new Date(ms);
  const year = String(d.getFullYear()).padStart(4, '0');
  return `${year}${two(d.getMonth() + 1)}${two(d.getDate())}_${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
}

/** A job's log lines, each stamped with the local time it was added at. */
export class JobLog {
  private lines: string[] = [];

  constructor(private readonly now: () => number = Date.now) {}

  /** Adds one stamped line per line of `text` (LF or CR LF), dropping the oldest beyond the limit. */
  append(text: string): void {
    const stamp = logTimestamp(new Date(this.now()));
    for (const part of text.split('\n')) {
      const line = part.endsWith('\r') ? part.slice(0, -1) : part;
      this.lines.push(`[${stamp}] ${line}`);
    }
    // Trimmed in batches so a chatty job does not move the whole list for every line.
    if (this.lines.length > jobLogMaxLines + jobLogMaxLines / 8)
      this.lines.splice(0, this.lines.length - jobLogMaxLines);
  }

  /** The kept lines, oldest first (at most `jobLogMaxLines`). */
  kept(): string[] {
    return this.lines.length > jobLogMaxLines ? this.lines.slice(-jobLogMaxLines) : this.lines.slice();
  }

  /** The newest `count` lines. */
  newest(count: number = jobLogShownLines): string[] {
    return this.lines.slice(-count);
  }

  /** The text of the log file: the kept lines, each ended by CR LF. */
  fileText(): string {
    return this.kept()
      .map((line) => `${line}\r\n`)
      .join('');
  }
}

/**
 * Names job log files. Names carry the start second and the kind; a second job of a kind
 * started within the same second gets "_2", "_3", … so that it never replaces the first log
 * (the suffixed names still sort after the first).
 */
export class JobLogNamer {
  private stamp = '';
  private readonly used = new Set<string>();

  name(startedAt: number, kind: string): string {
    const stamp = logFileStamp(startedAt);
    if (stamp !== this.stamp) {
      this.stamp = stamp;
      this.used.clear();
    }
    const base = `export_${stamp}_${kind}`;
    let name = `${base}.log`;
    for (let n = 2; this.used.has(name); n += 1) name = `${base}_${n}.log`;
    this.used.add(name);
    return name;
  }
}

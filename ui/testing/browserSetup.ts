// Runs before every browser test file, in the file's own frame. The files run one after
// another or side by side in one browser and would share its web storage: a language or a
// panel width stored by one file would reach the next, and a file that clears storage would
// clear another's in the middle of its run. Each file gets empty storage of its own instead,
// as in a fresh browser profile.

class FileStorage implements Storage {
  private readonly items = new Map<string, string>();

  get length(): number {
    return this.items.size;
  }

  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }

  getItem(key: string): string | null {
    return this.items.get(String(key)) ?? null;
  }

  setItem(key: string, value: string): void {
    this.items.set(String(key), String(value));
  }

  removeItem(key: string): void {
    this.items.delete(String(key));
  }

  clear(): void {
    this.items.clear();
  }
}

for (const name of ['localStorage', 'sessionStorage'] as const)
  Object.defineProperty(window, name, { configurable: true, enumerable: true, value: new FileStorage() });

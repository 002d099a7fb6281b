// The small set of line icons shared by the timeline, the dialogs, the Hub and the notices.

export const iconPaths: Record<string, string> = {
  close: 'M4.5 4.5l7 7M11.5 4.5l-7 7',
  reset: 'M3.5 8a4.5 4.5 0 1 0 1.3-3.2M3.5 2.8v2.4h2.4',
  fullscreen: 'M2.5 6V2.5H6M10 2.5h3.5V6M13.5 10v3.5H10M6 13.5H2.5V10',
  blade:
    'M6.2 6.2L13 13M6.2 9.8L13 3M5.5 4.5a1.8 1.8 0 1 1-3.6 0 1.8 1.8 0 0 1 3.6 0zM5.5 11.5a1.8 1.8 0 1 1-3.6 0 1.8 1.8 0 0 1 3.6 0z',
  toStart: 'M4 3.5v9M12 3.5L6.5 8l5.5 4.5z',
  play: 'M5 3.2l8 4.8-8 4.8z',
  stop: 'M4.5 4.5h7v7h-7z',
  minus: 'M3.5 8h9',
  plus: 'M8 3.5v9M3.5 8h9',
  magnet:
    'M3.5 2.5v6a4.5 4.5 0 0 0 9 0v-6M6.5 2.5v6a1.5 1.5 0 0 0 3 0v-6M3.5 2.5h3M9.5 2.5h3M3.5 5h3M9.5 5h3',
  folder: 'M2 4.5V12a.5.5 0 0 0 .5.5h11a.5.5 0 0 0 .5-.5V6a.5.5 0 0 0-.5-.5H8L6.5 3.5h-4a.5.5 0 0 0-.5.5z',
};

/** One 16×16 line icon drawn at 14 px in the current text colour; an unknown name draws nothing. */
export function Icon({ name, solid = false }: { name: string; solid?: boolean }) {
  return (
    <svg className={solid ? 'lt-ic solid' : 'lt-ic'} viewBox="0 0 16 16" aria-hidden="true">
      <path d={iconPaths[name] ?? ''} />
    </svg>
  );
}

// Which view a window of the program shows; every window loads the same page and tells them
// apart by the URL query.

/** The root a window renders: the editor ("main") or the Hub. */
export type View = 'main' | 'hub';

/** "hub" when this window's URL query `view` is "hub", otherwise "main". */
export function currentView(search: string = window.location.search): View {
  return new URLSearchParams(search).get('view') === 'hub' ? 'hub' : 'main';
}

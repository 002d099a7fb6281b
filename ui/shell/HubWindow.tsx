// The root of the Hub window; for now it only names the window.

/** The Hub window's root component. */
export function HubWindow() {
  return <main className="app-placeholder">Tessaplan Hub</main>;
}

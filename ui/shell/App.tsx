// The root of the editor window "main"; for now it only names the product.

/** The editor window's root component. */
export function App() {
  return <main className="app-placeholder">Tessaplan</main>;
}

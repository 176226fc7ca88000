// Style sheets are imported for their side effect; esbuild collects them into app.css.
declare module '*.css';
// A style sheet's text, for a test that reads it (Vite's ?raw import).
declare module '*.css?raw' {
  const text: string;
  export default text;
}

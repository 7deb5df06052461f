// Rendered in the web view only; only the home route is prerendered (into the entry document).
export const ssr = false;
export const prerender = false;

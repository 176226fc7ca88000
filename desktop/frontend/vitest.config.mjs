import { defineConfig } from 'vitest/config';

// Unit tests of the page's pure logic; end-to-end tests live in tests/e2e.
export default defineConfig({
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    // page.css is read as text by the typeface test; other style sheets stay out.
    css: { include: [/page\.css/] },
  },
});

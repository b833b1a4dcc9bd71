// Build of the page: relative asset paths (the shell serves it from its own scheme),
// the "@" alias for src/, the program's version as a constant, and the Vitest set-up for the
// logic tests beside the code.
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { projectVersion } from './project-version';

export default defineConfig({
  base: './',
  plugins: [react()],
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  // Declared for the page in src/config/build-constants.d.ts.
  define: { __ZARVO_VERSION__: JSON.stringify(projectVersion()) },
  build: {
    outDir: process.env.ZARVO_UI_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    target: 'es2020',
    assetsInlineLimit: 8192,
    chunkSizeWarningLimit: 800,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test/setup.ts'],
    restoreMocks: true,
  },
});

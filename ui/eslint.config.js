// Lint of the page: the recommended JavaScript and TypeScript rules, the rules of hooks for
// the page's own code, no import cycles, through type-only imports too (the "@/" alias
// resolved through the TypeScript configuration), and the zones between the central store and
// the features. Scripts and the browser flows run under Node and Playwright, not React.
import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import { importX } from 'eslint-plugin-import-x';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';

// The plugin's TypeScript settings (parsers, extensions), with the resolver given below.
const { 'import-x/resolver': _legacyResolver, ...importSettings } = importX.flatConfigs.typescript.settings;

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/', 'test-results/', 'playwright-report/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'import-x': importX },
    settings: {
      ...importSettings,
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.test.json' })],
    },
    rules: {
      // A cycle of type imports still ties its modules together: none may be written.
      'import-x/no-cycle': ['error', { includeTypes: true }],
      // A parameter or binding named with a leading "_" is unused on purpose.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      // The central store may use a feature's service calls and logic, never its screens or
      // hooks (they read the store); that logic in turn never reads the store, so it stays
      // testable alone.
      'import-x/no-restricted-paths': [
        'error',
        {
          basePath: import.meta.dirname,
          zones: [
            {
              target: 'src/stores/**',
              from: 'src/features/**',
              except: ['src/features/*/api/**', 'src/features/*/utils/**'],
              message: 'The store may import only features/*/api and features/*/utils.',
            },
            {
              target: ['src/features/*/api/**', 'src/features/*/utils/**'],
              from: 'src/stores/**',
              message: "A feature's api and utils never import the store.",
            },
          ],
        },
      ],
    },
  },
  {
    files: ['scripts/**', 'tests/**', '*.config.{js,ts}'],
    languageOptions: { globals: { ...globals.node } },
  },
);

// ESLint's rules for the page's JavaScript and its tests, run by
// scripts/check from the top of the tree with this file as its config.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/**', '**/node_modules/**'] },
  js.configs.recommended,
  { rules: { 'prefer-const': 'error' } },
  // The program's keys: a classic script, in the pages and, ahead of their
  // start, in the workers; the others read its one name.
  {
    files: ['web/keys.js'],
    languageOptions: { sourceType: 'script' },
  },
  {
    files: ['web/**/*.js'],
    ignores: ['web/keys.js'],
    languageOptions: { globals: { quorvaneKeys: 'readonly' } },
  },
  // How both pages show a frame: a classic script, in the pages.
  {
    files: ['web/screen.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['web/page.js', 'web/learn/learn.js'],
    languageOptions: { globals: { quorvaneScreen: 'readonly' } },
  },
  // The page: a classic script, in the browser's window.
  {
    files: ['web/page.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  // The worker's start, ahead of the program's runtime, whose names it uses.
  {
    files: ['web/worker.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.worker, Module: 'writable', addRunDependency: 'readonly',
                 removeRunDependency: 'readonly', ABORT: 'readonly', QuorvaneToolkit: 'readonly',
                 _quorvaneAnimating: 'readonly' },
    },
  },
  // The toolkit of both pages: a library of functions that Emscripten
  // copies into the program's runtime, among the runtime's own names.
  {
    files: ['web/toolkit.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.worker, mergeInto: 'readonly', LibraryManager: 'readonly', dynCall: 'readonly',
        Module: 'readonly', ABORT: 'readonly', GLUT: 'writable', GL: 'readonly', Browser: 'writable',
        Asyncify: 'readonly', QuorvaneToolkit: 'readonly', UTF8ToString: 'readonly',
        handleException: 'readonly', _quorvaneFramePauseMillis: 'readonly',
        _quorvaneElapsedMillis: 'readonly', _quorvaneRunIdle: 'readonly',
      },
    },
    // The library's functions take the arguments the toolkit's interface
    // gives them, used or not.
    rules: { 'no-unused-vars': ['error', { args: 'none' }] },
  },
  // The learner's page and its worker's start, as the program's; its build
  // tools, modules in Node.
  {
    files: ['web/learn/learn.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['web/learn/worker.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.worker, Module: 'writable', HEAPF64: 'readonly',
                 QuorvaneToolkit: 'readonly' },
    },
  },
  {
    files: ['web/learn/*.mjs'],
    languageOptions: { globals: globals.node },
  },
  // The tests and the report: modules in Node, with functions that run in
  // the page or its worker.
  {
    files: ['tests/web/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];

// ESLint's rules for the page's JavaScript and its tests, run by
// scripts/check from the top of the tree with this file as its config.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/**', '**/node_modules/**'] },
  js.configs.recommended,
  { rules: { 'prefer-const': 'error' } },
  // The pages' scripts: modules in the browser's window, the program's page
  // (web/page.js), the learner's by job (web/learn/), and what both share:
  // how they show a frame and their words, which the pages' build tools
  // read in Node too.
  {
    files: ['web/page.js', 'web/screen.js', 'web/fullscreen.js', 'web/learn/*.js'],
    ignores: ['web/learn/worker.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['web/words.mjs'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    files: ['web/shell.mjs', 'web/manifest.mjs', 'web/precache.mjs'],
    languageOptions: { globals: globals.node },
  },
  // The start of the site's service worker, a module of the pages', and the
  // worker itself, with the list of the site's files the build puts ahead
  // of it.
  {
    files: ['web/offline.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['web/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker, site: 'readonly' } },
  },
  // The worker's start, ahead of the program's runtime, whose names it uses.
  {
    files: ['web/worker.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.worker, Module: 'writable', addRunDependency: 'readonly',
                 removeRunDependency: 'readonly', ABORT: 'readonly', QuorvaneToolkit: 'readonly',
                 _quorvaneAnimating: 'readonly', _quorvanePauseKey: 'readonly' },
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
        _quorvaneElapsedMillis: 'readonly', _quorvaneRunIdle: 'readonly', _quorvaneStepKey: 'readonly',
        _quorvanePauseKey: 'readonly', _quorvaneQuitKey: 'readonly',
      },
    },
    // The library's functions take the arguments the toolkit's interface
    // gives them, used or not.
    rules: { 'no-unused-vars': ['error', { args: 'none' }] },
  },
  // The learner's worker's start, as the program's; its build tools,
  // modules in Node.
  {
    files: ['web/learn/worker.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.worker, Module: 'writable', HEAPF64: 'readonly',
                 QuorvaneToolkit: 'readonly', _quorvaneStepKey: 'readonly', _quorvanePauseKey: 'readonly' },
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

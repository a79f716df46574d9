// eslint's rules for the page's JavaScript and the browser tests' scripts (scripts/lint runs it;
// Debian's eslint reads this file format).
module.exports = {
  root: true,
  extends: 'eslint:recommended',
  parserOptions: { ecmaVersion: 2022 },
  env: { es2020: true },
  rules: {
    eqeqeq: 'error',
    'no-var': 'error',
    'prefer-const': 'error',
    'prefer-arrow-callback': 'error',
    'prefer-template': 'error',
    'no-unused-vars': ['error', { args: 'after-used', argsIgnorePattern: '^_' }],
    'no-shadow': 'error',
    curly: 'error',
    // It takes any variable assigned after an await for a race, which in a test is the usual
    // sequence of steps; later eslints no longer recommend it.
    'require-atomic-updates': 'off',
  },
  overrides: [
    {
      // The page's own JavaScript, linked into the program by emscripten: the names it uses are
      // emscripten's runtime, and the page's state object.
      files: ['src/platform/web/*.js'],
      parserOptions: { sourceType: 'script' },
      env: { browser: true },
      globals: {
        mergeInto: 'readonly', LibraryManager: 'readonly', Asyncify: 'readonly',
        HEAPU8: 'readonly', HEAP32: 'readonly', UTF8ToString: 'readonly',
        stringToUTF8: 'readonly', lengthBytesUTF8: 'readonly', divesimPage: 'readonly',
        // index.html's reading of the page's query.
        divesimQuery: 'readonly',
      },
    },
    {
      // Run before the program's JavaScript, beside the functions of index.html's script.
      files: ['src/platform/web/site_loading.js'],
      globals: {
        Module: 'readonly', divesimLoadFailed: 'readonly', divesimHttpStatus: 'readonly',
      },
    },
    {
      // Node scripts whose functions passed to the page run in the browser.
      files: ['tests/web/*.mjs', 'tools/**/*.mjs', 'bench/web/*.mjs'],
      parserOptions: { sourceType: 'module' },
      env: { node: true, browser: true },
    },
  ],
};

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
        getWasmTableEntry: 'readonly',
        // page_start.js's reading of the page's query.
        divesimQuery: 'readonly',
      },
    },
    {
      // The functions the program imports (page.js, an emscripten JavaScript library): this
      // emscripten's optimizer drops the names of a destructuring declaration (`const { a } = b`,
      // `const [a] = b`) as if they were unused.
      files: ['src/platform/web/page.js'],
      rules: {
        'no-restricted-syntax': ['error', {
          selector: 'VariableDeclarator > :matches(ObjectPattern, ArrayPattern).id',
          message: 'No destructuring declaration in the program\'s imports: this emscripten\'s ' +
            'optimizer drops its names as if they were unused.',
        }],
      },
    },
    {
      // The page's start, the first script of index.html: it defines the page's query.
      files: ['src/platform/web/page_start.js'],
      globals: { divesimQuery: 'off' },
    },
    {
      // Run before the program's JavaScript, beside the functions of page_start.js.
      files: ['src/platform/web/site_loading.js'],
      globals: {
        Module: 'readonly', divesimLoadFailed: 'readonly', divesimHttpStatus: 'readonly',
      },
    },
    {
      // The site's service worker, a template that the build fills in (cmake/web_site_worker.cmake).
      files: ['src/platform/web/service_worker.js.in'],
      parserOptions: { sourceType: 'script' },
      env: { serviceworker: true },
    },
    {
      // Node scripts whose functions passed to the page run in the browser.
      files: ['tests/web/*.mjs', 'tools/**/*.mjs', 'bench/web/*.mjs'],
      parserOptions: { sourceType: 'module' },
      env: { node: true, browser: true },
    },
  ],
};

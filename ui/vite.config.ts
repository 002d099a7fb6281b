import { readFile } from 'node:fs/promises';
import { availableParallelism } from 'node:os';
import { defineConfig, type TestProjectInlineConfiguration } from 'vitest/config';
import type { Plugin } from 'vite';
import { playwright } from '@vitest/browser-playwright';
import react from '@vitejs/plugin-react';
import { browserCommands } from './testing/browserCommands';

// Flags for Debian's Chromium on a closed network, run as root.
const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--autoplay-policy=no-user-gesture-required',
  // The page's language is the tests' choice, not the machine's.
  '--lang=en-US',
];

// Pages of the browser tests paint full-resolution sheets in software: more of them at once than
// half the cores this process may use (taskset counts) only makes each slower, and a starved page fails on
// time. The logic files run first, so the two projects never share the cores.
const browserWorkers = Math.max(1, Math.floor(availableParallelism() / 2));

// Time limits are for hung tests, never a measure of speed: many times what the slowest test
// of each project takes on a quiet machine. Heavier tests set their own.
const logicTimeoutMs = 30_000;
const browserTimeoutMs = 60_000;

// Benchmarks print figures and assert nothing; they join the run only when asked for by
// name (`npx vitest run --project bench`), so the test run never includes them.
const benchRequested = process.argv.some(
  (arg, i, all) => arg === '--project=bench' || (arg === '--project' && all[i + 1] === 'bench'),
);
const benchProject: TestProjectInlineConfiguration = {
  extends: true,
  test: {
    name: 'bench',
    include: ['bench/**/*.bench.browser.ts'],
    testTimeout: 600_000,
    maxWorkers: 1,
    sequence: { groupOrder: 2 },
    browser: {
      enabled: true,
      headless: true,
      provider: playwright({
        launchOptions: {
          executablePath: '/usr/bin/chromium',
          args: [...chromiumArgs, '--enable-precise-memory-info'],
        },
      }),
      instances: [{ browser: 'chromium' }],
    },
  },
};

// The font packages list a WOFF copy beside every WOFF2 file; the web view always takes the
// WOFF2, so the copies would only make the executable larger.
function woff2Only(): Plugin {
  return {
    name: 'tessaplan-woff2-only',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const [name, item] of Object.entries(bundle)) {
        if (item.type !== 'asset') continue;
        if (name.endsWith('.woff')) delete bundle[name];
        else if (name.endsWith('.css') && typeof item.source === 'string')
          item.source = item.source.replace(/,\s*url\([^)]*\.woff\)\s*format\(["']?woff["']?\)/g, '');
      }
    },
  };
}

// The host serves the video encoder's two files from its embedded assets at /ffmpeg/; the
// development server and the browser tests serve the same files at the same place.
function ffmpegCoreFiles(): Plugin {
  const files: Record<string, string> = {
    '/ffmpeg-core.js': 'text/javascript',
    '/ffmpeg-core.wasm': 'application/wasm',
  };
  return {
    name: 'tessaplan-ffmpeg-core',
    apply: 'serve',
    configureServer(server) {
      server.middlewares.use('/ffmpeg', (req, res, next) => {
        const name = (req.url ?? '').split('?')[0];
        const type = files[name];
        if (!type) return next();
        readFile(new URL(`./node_modules/@ffmpeg/core/dist/esm${name}`, import.meta.url)).then((bytes) => {
          res.setHeader('Content-Type', type);
          res.end(bytes);
        }, next);
      });
    },
  };
}

export default defineConfig({
  plugins: [react(), woff2Only(), ffmpegCoreFiles()],
  base: '/',
  // One pre-bundled copy of React for the page and the browser tests alike.
  optimizeDeps: {
    // The encoder's client starts its worker from a file beside its own module, which a
    // pre-bundled copy would not have.
    exclude: ['@ffmpeg/ffmpeg'],
    include: [
      'react',
      'react-dom',
      'react-dom/client',
      'react/jsx-runtime',
      'react/jsx-dev-runtime',
      '@testing-library/react',
    ],
  },
  server: { fs: { allow: ['.', '../test-artifacts'] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: 'logic',
          include: ['**/*.test.ts', '**/*.test.tsx'],
          exclude: ['node_modules/**', 'dist/**', '**/*.browser.test.ts', '**/*.browser.test.tsx'],
          environment: 'node',
          testTimeout: logicTimeoutMs,
          hookTimeout: logicTimeoutMs,
          sequence: { groupOrder: 0 },
        },
      },
      {
        extends: true,
        test: {
          name: 'browser',
          // Screenshots of failures and of the tests that keep them go to the repository's artifacts.
          include: ['**/*.browser.test.ts', '**/*.browser.test.tsx'],
          exclude: ['node_modules/**', 'dist/**'],
          setupFiles: ['./testing/browserSetup.ts'],
          testTimeout: browserTimeoutMs,
          hookTimeout: browserTimeoutMs,
          maxWorkers: browserWorkers,
          sequence: { groupOrder: 1 },
          browser: {
            enabled: true,
            headless: true,
            screenshotDirectory: '../test-artifacts/ui-browser',
            commands: browserCommands,
            provider: playwright({
              launchOptions: { executablePath: '/usr/bin/chromium', args: chromiumArgs },
            }),
            instances: [{ browser: 'chromium' }],
          },
        },
      },
      ...(benchRequested ? [benchProject] : []),
    ],
  },
});

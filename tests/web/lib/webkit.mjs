// WebKit: Debian's WebKitWebDriver (webkit2gtk-driver) starting the MiniBrowser of
// libwebkit2gtk-4.1-0 in automation mode, on an X server of its own (Xvfb), driven over
// W3C WebDriver. WebDriver runs nothing before a page's own scripts: the probe goes in once the
// page has loaded.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

import { probeScript, readScreen } from './probe.mjs';
import { sleep } from './screen.mjs';
import { keyValue, webDriver } from './webdriver.mjs';

export const VIEWPORT = { width: 1280, height: 800 };

function miniBrowser() {
  if (process.env.ZARNIP_MINIBROWSER) return process.env.ZARNIP_MINIBROWSER;
  for (const lib of fs.readdirSync('/usr/lib')) {
    const file = `/usr/lib/${lib}/webkit2gtk-4.1/MiniBrowser`;
    if (fs.existsSync(file)) return file;
  }
  throw new Error('no MiniBrowser (Debian: apt-get install webkit2gtk-driver)');
}

const freePort = () => new Promise((resolve, reject) => {
  const s = net.createServer();
  s.on('error', reject);
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

// An X server on a display number it picks itself; resolves to {display, stop}.
function startXvfb() {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Xvfb did not start within 10 s')), 10000);
    x.on('error', reject);
    x.stdio[3].once('data', (d) => {
      clearTimeout(timer);
      resolve({ display: `:${String(d).trim()}`, stop: () => x.kill() });
    });
  });
}

export async function startWebKit() {
  const x = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
    { env: { ...process.env, DISPLAY: x.display }, stdio: ['ignore', 'ignore', 'inherit'] });
  const stop = () => { driver.kill(); x.stop(); };
  try {
    const wd = webDriver(`http://127.0.0.1:${port}`);
    for (let i = 0; ; i++) {
      try {
        await wd.call('GET', '/status');
        break;
      } catch (e) {
        if (i >= 100) throw new Error(`WebKitWebDriver did not answer: ${e.message}`);
        await sleep(50);
      }
    }
    const session = await wd.session({
      'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
    });
    await session.do('POST', '/window/rect', VIEWPORT);
    let current = await session.do('GET', '/window');
    const use = async (handle) => {
      if (handle !== current) await session.do('POST', '/window', { handle });
      current = handle;
    };
    const tabOf = (handle) => {
      const errors = [], requests = [];
      // What the document shown logged, kept before it goes.
      const collect = async () => {
        const got = await session.run(() => ({
          errors: window.zarnipLog ? window.zarnipLog.errors : [],
          requests: performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource')).map((e) => e.name),
        })).catch(() => null);
        if (got) {
          errors.push(...got.errors);
          requests.push(...got.requests);
        }
      };
      const probe = () => session.do('POST', '/execute/sync', { script: probeScript, args: [] });
      return {
        screen: async () => { await use(handle); return session.run(readScreen); },
        evaluate: async (fn, arg) => { await use(handle); return session.run(fn, arg); },
        press: async (key) => {
          await use(handle);
          const value = keyValue(key);
          await session.do('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
            actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
        },
        // No headers: WebDriver does not show the response.
        goto: async (url) => {
          await use(handle);
          await collect();
          await session.do('POST', '/url', { url });
          await probe();
          return null;
        },
        reload: async () => {
          await use(handle);
          await collect();
          await session.do('POST', '/refresh', {});
          await probe();
        },
        screenshot: async (file) => {
          await use(handle);
          fs.writeFileSync(file, Buffer.from(await session.do('GET', '/screenshot'), 'base64'));
        },
        log: async () => {
          await use(handle);
          const before = { errors: [...errors], requests: [...requests] };
          await collect();
          const now = { errors: [...errors], requests: [...requests] };
          errors.splice(0, errors.length, ...before.errors);
          requests.splice(0, requests.length, ...before.requests);
          return now;
        },
        close: async () => {
          await use(handle);
          const left = await session.do('DELETE', '/window');
          current = null;
          if (left.length) await use(left[0]);
        },
      };
    };
    return {
      tab: tabOf(current),
      newTab: async () => tabOf((await session.do('POST', '/window/new', { type: 'window' })).handle),
      close: async () => {
        await session.end().catch(() => {});
        stop();
      },
    };
  } catch (e) {
    stop();
    throw e;
  }
}

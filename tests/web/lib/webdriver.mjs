// A small W3C WebDriver client over HTTP: what the browser test asks of an engine that has no
// other automation (WebKit's WebKitWebDriver).
export function webDriver(base) {
  const call = async (method, url, body) => {
    if (process.env.ZARNIP_WEBDRIVER_LOG) console.log(`   webdriver ${method} ${url}`);
    const res = await fetch(base + url, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const out = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${url}: ${out.value && (out.value.message || out.value.error)}`);
    return out.value;
  };
  return {
    call,
    async session(capabilities) {
      const { sessionId } = await call('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
      const at = `/session/${sessionId}`;
      return {
        do: (method, url, body) => call(method, at + url, body),
        // Runs fn(arg) in the page, awaiting what it gives.
        run: async (fn, arg) => {
          const script = `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => (${fn})(arguments[0]))
              .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e && e.stack || e) }));`;
          const r = await call('POST', `${at}/execute/async`, { script, args: [arg === undefined ? null : arg] });
          if (r && r.error) throw new Error(`in the page: ${r.error}`);
          return r ? r.ok : r;
        },
        end: () => call('DELETE', at),
      };
    },
  };
}

// The WebDriver names of the keys the steps press that are not characters.
const KEYS = { Escape: '\uE00C', Enter: '\uE007' };
export const keyValue = (key) => KEYS[key] || key;

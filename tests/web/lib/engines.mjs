// The engines the browser test plays the site in, each started with its tabs: {tab, newTab(),
// close()}, and what a step that runs in Chromium alone says of the others.
import { startChromium } from './chromium.mjs';
import { startFirefox } from './firefox.mjs';
import { startWebKit } from './webkit.mjs';

export const ENGINES = { chromium: startChromium, firefox: startFirefox, webkit: startWebKit };

export const chromiumOnly = (why) => ({ chromium: true, firefox: why, webkit: why });

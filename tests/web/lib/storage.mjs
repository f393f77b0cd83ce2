// The page's storage as the steps see it: the program file's record in IndexedDB read back or
// put there beforehand, and the configuration screen answered.
import fs from 'node:fs';

import { trailer } from './paths.mjs';
import { BLACK, BLUE, MESSAGE_A, cell, configurationShown, questionShown, row, settle, waitFor, waitForQuestion } from './screen.mjs';

export const PROGRAM_KEY = '/zarnip/zarnip';
export const shipped = fs.readFileSync(trailer);
// The colour byte's place in the program file.
export const COLOUR_AT = shipped.length - 44955;

// In the page: what the store holds, as {keys, file: {mode, size, bytes (hex)} or null}; null
// when it cannot be opened.
export function readStored(key) {
  return new Promise((resolve) => {
    const open = indexedDB.open('/zarnip');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        return resolve({ keys: [], file: null });
      }
      const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const keys = store.getAllKeys();
      const file = store.get(key);
      file.onsuccess = () => {
        const v = file.result;
        const bytes = v && v.contents ? new Uint8Array(v.contents.buffer, v.contents.byteOffset, v.contents.byteLength) : null;
        resolve({
          keys: keys.result,
          file: v ? { mode: v.mode, size: bytes ? bytes.length : -1,
            hex: bytes ? Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('') : '' } : null,
        });
        db.close();
      };
    };
  });
}

export const stored = (tab) => tab.evaluate(readStored, PROGRAM_KEY);

// What a stored program file is: 'colour' or 'monochrome' when it is the shipped file with that
// setting, else why not.
export function storedSetting(found) {
  if (!found || !found.file) return 'nothing';
  const bytes = Buffer.from(found.file.hex, 'hex');
  if (bytes.length !== shipped.length) return `a file of ${found.file.size} bytes`;
  const colour = bytes[COLOUR_AT];
  bytes[COLOUR_AT] = shipped[COLOUR_AT];
  if (!bytes.equals(shipped)) return 'a damaged file';
  return colour === 1 ? 'colour' : colour === 0 ? 'monochrome' : `colour byte ${colour}`;
}

// In the page: puts entry ({mode, contents: bytes or null, or no contents}) under key, as an
// earlier visit might have left it.
export function storeEntry({ key, entry }) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('/zarnip', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const value = { timestamp: new Date(), mode: entry.mode };
      if (entry.contents !== undefined) value.contents = entry.contents && new Uint8Array(entry.contents);
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put(value, key);
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  });
}

// S, then key on the configuration screen: {messageA, ms (from the key to the quiz back or
// message A), screen}. After message A, a key ends the quiz and another starts the next.
export async function configure(tab, key) {
  await tab.press('S');
  await waitFor(tab, configurationShown, 'the configuration screen');
  const t0 = Date.now();
  await tab.press(key);
  const back = (x) => x.text.join('').includes(MESSAGE_A) || (questionShown(x) && !row(x, 12).includes('KELVO'));
  await waitFor(tab, back, 'the quiz back or message A', 15000);
  const ms = Date.now() - t0;
  const screen = await settle(tab);
  return { messageA: screen.text.join('').includes(MESSAGE_A), ms, screen };
}

// The setting a screen shows, by its question area.
export const shows = (s) => ({ [BLACK]: 'monochrome', [BLUE]: 'colour' })[cell(s, 1, 20).bg] || 'neither';
// What a tab is to show for what the store holds (the shipped colour when it holds nothing).
export const toShow = (kept) => (kept === 'nothing' ? 'colour' : kept);

// Ends the quiz (Escape, or a key after message A) and starts the next; gives its first question.
export async function nextQuiz(tab, after = 'Escape') {
  await tab.press(after);
  await waitFor(tab, (x) => row(x, 12).includes('Your score is'), 'the score box');
  await tab.press('x');
  return waitForQuestion(tab, 0);
}

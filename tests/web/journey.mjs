// The steps of the browser test, in the order they run: one file a step in steps/. A journey
// step plays on in the main tab where the one before left it (and does not run once one before
// it failed); a step marked alone stands by itself. A step may say which engines it runs in
// (engines: {name: true, other: 'why it does not run there'}); without it, it runs in each.
import choiceDurable from './steps/choice-durable.mjs';
import everyKind from './steps/every-kind.mjs';
import escapeScores from './steps/escape-scores.mjs';
import firstQuestion from './steps/first-question.mjs';
import glyphShapes from './steps/glyph-shapes.mjs';
import keysToBytes from './steps/keys-to-bytes.mjs';
import monochromeKept from './steps/monochrome-kept.mjs';
import newVersion from './steps/new-version.mjs';
import offline from './steps/offline.mjs';
import sandboxedFrame from './steps/sandboxed-frame.mjs';
import reducedMotion from './steps/reduced-motion.mjs';
import sameSeed from './steps/same-seed.mjs';
import screenSaver from './steps/screen-saver.mjs';
import thePage from './steps/the-page.mjs';
import tinyQuota from './steps/tiny-quota.mjs';
import twoTabs from './steps/two-tabs.mjs';
import touchPlayer from './steps/touch-player.mjs';
import viewports from './steps/viewports.mjs';
import withoutServerOrScript from './steps/without-server-or-script.mjs';
import withoutStorage from './steps/without-storage.mjs';
import wrongStoredEntry from './steps/wrong-stored-entry.mjs';
import zoom from './steps/zoom.mjs';

export const STEPS = [
  firstQuestion,
  everyKind,
  screenSaver,
  monochromeKept,
  escapeScores,
  thePage,
  choiceDurable,
  withoutStorage,
  sandboxedFrame,
  sameSeed,
  reducedMotion,
  newVersion,
  viewports,
  glyphShapes,
  zoom,
  touchPlayer,
  tinyQuota,
  wrongStoredEntry,
  keysToBytes,
  withoutServerOrScript,
  twoTabs,
  offline,  // last: it stops the server
];

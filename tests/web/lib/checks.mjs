// The run's checks: every difference is collected under the step it belongs to, and the run
// reports them all at the end (a step's failures never stop the steps after it from running).
export const results = [];
let current = null;

// Opens a step: the checks from here on are its own. Gives the step, for resume().
export function step(name) {
  current = { name, failures: [] };
  results.push(current);
  console.log(`-- ${name}`);
  return current;
}

// Goes on with an earlier step (after a step nested in it).
export function resume(s) {
  current = s;
}

// A step that does not run here, and why.
export function skip(name, why) {
  results.push({ name, failures: [], skipped: why });
  console.log(`-- ${name}`);
  console.log(`skipped: ${name}: ${why}`);
}

export const currentStep = () => current;
export const currentName = () => (current ? current.name : 'start');

export function check(cond, what) {
  if (!cond) current.failures.push(what);
  return Boolean(cond);
}

export function equal(got, want, what) {
  const same = JSON.stringify(got) === JSON.stringify(want);
  return check(same, `${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}

// Runs one step's body; a failure is the step's, and the run goes on with the next.
export async function guarded(body) {
  try {
    await body();
    return true;
  } catch (err) {
    check(false, String(err.stack || err));
    return false;
  }
}

// Prints every failure and the tally; gives the exit code.
export function report(who) {
  const failed = results.filter((r) => r.failures.length);
  const skipped = results.filter((r) => r.skipped);
  for (const r of failed) for (const f of r.failures) console.log(`FAIL ${r.name}: ${f}`);
  const passed = results.length - failed.length - skipped.length;
  console.log(`${who}: ${passed} passed, ${failed.length} failed${skipped.length ? `, ${skipped.length} skipped` : ''}`);
  return failed.length ? 1 : 0;
}

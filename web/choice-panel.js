// The question and its choices under the console in type a phone can show, for a portrait screen
// whose console letters are too small to read: made from what the quiz says (announce) and the
// keys it takes (offer), never read from the cells. Each choice is a button that answers; the
// key bar keeps the other keys.
'use strict';

function makeChoicePanel(panel, send) {
  const SCORE = /^(Correct: \d+ out of \d+)\. /;
  let said = '', keys = '', score = '', shown = false, asking = false;

  // A question as the quiz says it, "Question? 1: First. 2: Second.", with as many choices as
  // the digits it takes; null when the words do not read so.
  function question(text, count) {
    const answers = [];
    let end = text.length;
    for (let n = count; n >= 1; n--) {
      const mark = ` ${n}: `;
      const at = text.lastIndexOf(mark, end - mark.length);
      if (at < 0) return null;
      answers[n - 1] = text.slice(at + mark.length, end).replace(/\.$/, '');
      end = at;
    }
    return { question: text.slice(0, end), answers };
  }

  function paragraph(text, className) {
    const p = document.createElement('p');
    p.textContent = text;
    if (className) p.className = className;
    return p;
  }

  function build() {
    asking = false;
    if (!shown) return;
    const digits = keys.replace(/[^1-9]/g, '');
    const found = digits && question(said, digits.length);
    if (!found) {
      panel.replaceChildren(paragraph(said));
      return;
    }
    asking = true;
    const choices = found.answers.map((answer, n) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = String(n + 1);
      const digit = document.createElement('span');
      digit.className = 'digit';
      digit.textContent = String(n + 1);
      button.append(digit, ` ${answer}`);
      return button;
    });
    panel.replaceChildren(paragraph(score, 'score'), paragraph(found.question, 'question'), ...choices);
  }

  panel.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (button) send(button.dataset.key);
  });

  return {
    // What the quiz now says.
    announce(text) {
      const m = SCORE.exec(text);
      if (m) {
        score = m[1];
        text = text.slice(m[0].length);
      } else {
        score = (/Correct: \d+ out of \d+/.exec(text) || [score])[0];
      }
      said = text;
      build();
    },
    // The keys the screen takes; gives those the key bar still offers.
    offer(screenKeys) {
      keys = screenKeys;
      build();
      return this.barKeys();
    },
    barKeys: () => (asking ? keys.replace(/[1-9]/g, '') : keys),
    // Shows or hides the panel (the page's layout decides).
    show(on) {
      if (on === shown) return;
      shown = on;
      panel.hidden = !on;
      if (!on) panel.replaceChildren();
      build();
    },
  };
}

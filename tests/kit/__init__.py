"""What the end-to-end tests and the measuring scripts share about running the real program.

- kit.term: the program in a pseudo-terminal, its screen read back cell by cell (ZarnipTerm);
- kit.checks: collected differences and a file's test runner (it finds the file's test_
  functions itself);
- kit.install: the trailer's size as the build made it, and the build's staged install;
- kit.quiz: the quiz screen (trivia rows, display names, the status line, the next question);
- kit.answers: the right answer to a question on the screen, from data/;
- kit.attacks: runs from outside (signals, a stalled terminal, reports, a paste) that tests and
  scripts/measure-attacks.py repeat.

A file under tests/e2e/ or scripts/ puts tests/ on its path and imports from here, never from
another test file.
"""

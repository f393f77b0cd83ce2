// The question cycle with a real generator behind it: a question with several right keys,
// answered with each of them.
#include <gtest/gtest.h>

#include <string>

#include "config/palette.h"
#include "question_fixture.h"
#include "questions/trivia.h"
#include "quiz/quiz_loop.h"
#include "screen_text.h"
#include "virtual_platform.h"

namespace {

struct QuestionCycle : QuizOnSmallNetwork {
  void SetUp() override {
    QuizOnSmallNetwork::SetUp();
    p.palette.color = true;
    // Draws beyond the question's (the reward animation's) give 0.
    p.rng.scripted = [this, question = p.rng.scripted](int n) {
      return rng.draws.empty() ? 0 : question(n);
    };
    draw_fixed_layout(p);
  }
  // North Station through the Orange Line, with GREEN E in slot 1 and COMMUTER RAIL in slot 3:
  // three right keys, ORANGE LINE (2) the first of them.
  void script_north_station() {
    rng.add(12, 0);  // the line question
    rng.add(9, 8);
    rng.add(4, 3);
    rng.add(5, 2);   // ORANGE
    rng.add(19, 5);  // north station
    rng.add(3, 1);
    rng.add(9, 0);
    rng.add(9, 6);
    rng.add(9, 8);
  }
};

TEST_F(QuestionCycle, EveryRightKeyEchoesTheFirstRightAnswer) {
  for (const char key : {'1', '2', '3'}) {
    SCOPED_TRACE(key);
    p.quiz.NO_QUESTIONS_ASKED = 0;  // a new quiz: the stop is no repeat
    p.quiz.no_correct = 0;
    script_north_station();
    v.type(std::string(1, key), v.now + 1);
    question_cycle(p);
    EXPECT_TRUE(rng.draws.empty());
    EXPECT_EQ(screen_text(p.console.total_SCREEN, 19, 2, 38),
              "What line is North Station a stop on?");
    EXPECT_EQ(p.quiz.correct, 2);
    EXPECT_EQ(p.quiz.secondcorrect, 1);
    EXPECT_EQ(p.quiz.thirdcorrect, 3);
    EXPECT_EQ(trimmed_screen_text(p.console.total_SCREEN, 25, 2), "ORANGE LINE is correct!");
    EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 1);
    EXPECT_EQ(p.quiz.no_correct, 1);
    EXPECT_TRUE(p.quiz.last_correct);
  }
}

}  // namespace

// The manual page's keys are the keys the program answers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "figure/settings.h"
#include "shell/handlers.h"

namespace {

// The keys listed under KEYS in the page's source, each as "*key*" on a line
// of its own with its description indented below.
std::set<unsigned char> keysOnThePage() {
  std::ifstream page(QUORVANE_MANUAL_SOURCE);
  std::set<unsigned char> keys;
  bool inKeys = false;
  std::string line;
  while (std::getline(page, line)) {
    if (line.rfind("# ", 0) == 0) {
      inKeys = line == "# KEYS";
    } else if (inKeys && line.size() > 2 && line.front() == '*' && line.back() == '*') {
      const std::string name = line.substr(1, line.size() - 2);
      EXPECT_TRUE(name == "space" || name.size() == 1) << "no such key: " << name;
      keys.insert(name == "space" ? ' ' : static_cast<unsigned char>(name[0]));
    }
  }
  return keys;
}

// What one key does, seen from a child process so that a key that quits ends
// only the child: 0 if nothing changed, else the exit status it quit with or
// 1 for a step and 2 for a pause or resume.
int effectOf(unsigned char key) {
  const pid_t child = fork();
  if (child == 0) {
    phase = 0.0;
    animating = 1;
    onKey(key, 0, 0);
    _exit(phase != 0.0 ? 1 : animating != 1 ? 2 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ManualPage, ListsExactlyTheKeysTheProgramAnswers) {
  const std::set<unsigned char> listed = keysOnThePage();
  EXPECT_FALSE(listed.empty()) << "no keys found in " << QUORVANE_MANUAL_SOURCE;
  for (int key = 0; key < 256; ++key) {
    const int effect = effectOf(static_cast<unsigned char>(key));
    EXPECT_EQ(effect != 0, listed.count(static_cast<unsigned char>(key)) == 1)
        << "key " << key << " ('" << static_cast<char>(key) << "') has effect " << effect;
  }
}

}  // namespace

// What other programs wrote while the stock triggers were off, from the
// looks at the switch-off, in between and at the switch-on.
#include <gtest/gtest.h>

#include "engine/other_attachments.h"

namespace avgcost {
namespace {

OtherAttachment At(std::int64_t id, std::uint64_t inserts, std::uint64_t updates = 0) {
  OtherAttachment a;
  a.id = id;
  a.user = "TILL" + std::to_string(id);
  a.inserts = inserts;
  a.updates = updates;
  return a;
}

AttachmentsSeen Look(std::vector<OtherAttachment> others, bool complete = true) {
  AttachmentsSeen seen;
  seen.complete = complete;
  seen.others = std::move(others);
  return seen;
}

TEST(TriggerOffWrites, EachProgramThatWroteOrCameAndWentIsListedWithTheRowsOfThatTimeOnly) {
  TriggerOffWrites writes;
  // 1 writes on, 2 stays idle, 3 comes and writes, 4 comes and goes
  // idle, 5 leaves after writing.
  writes.Start(Look({At(1, 10), At(2, 4), At(5, 1)}));
  writes.Seen(Look({At(1, 11), At(2, 4), At(4, 0), At(5, 3, 1)}));
  const WritesWhileTriggersOff said = writes.End(Look({At(1, 12, 1), At(2, 4), At(3, 2)}));
  EXPECT_TRUE(said.known);
  struct Expected {
    std::int64_t id;
    std::uint64_t rows;
    bool came, left;
  };
  const std::vector<Expected> expected{{1, 3, false, false}, {5, 3, false, true}, {4, 0, true, true}, {3, 2, true, false}};
  ASSERT_EQ(said.writers.size(), expected.size()) << OthersWroteLine(said);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    const auto& w = said.writers[i];
    EXPECT_EQ(w.who.id, expected[i].id);
    EXPECT_EQ(w.who.inserts + w.who.updates + w.who.deletes, expected[i].rows);
    EXPECT_EQ(w.came, expected[i].came);
    EXPECT_EQ(w.left, expected[i].left);
  }
  EXPECT_EQ(said.Rows(), 8u);
  // A look that could not see everyone leaves the counts unknown.
  writes.Start(Look({}));
  EXPECT_FALSE(writes.End(Look({}, false)).known);
  writes.Start(Look({At(1, 1)}));
  EXPECT_FALSE(writes.End(Look({At(1, 1)})).Worth());
}

}  // namespace
}  // namespace avgcost

// The check tree: propagation down and up (the usual cases, deeper trees, items without a
// box, single-level mode), one signal per click or key, right clicks and drags.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include "DGTreeCtrl.h"

namespace {

// A tree from an outline: each line "<depth spaces><name>:<index>".
class TreeFixture : public testing::Test {
protected:
    // Leading spaces give the depth, the text before the colon the name, and the number after it
    // the check index. Each line may be at most one level deeper than the line before it. Names
    // must be unique, because items is keyed by name. A line with no number after the colon makes
    // std::stoi throw.
    void Build(const std::vector<std::string>& outline) {
        std::vector<QTreeWidgetItem*> stack;
        for (const std::string& line : outline) {
            const size_t depth = line.find_first_not_of(' ');
            const size_t colon = line.find(':');
            const QString name = QString::fromStdString(line.substr(depth, colon - depth));
            // Cutting the stack to the depth keeps only the ancestors, so back() is the parent.
            // After "r", " a", "  b", the line " d" cuts the stack to [r], and d becomes r's
            // child.
            stack.resize(depth);
            auto* item =
                depth == 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(stack.back());
            item->setText(0, name);
            CDGTreeCtrl::SetCheckIndex(item, std::stoi(line.substr(colon + 1)));
            items[name.toStdString()] = item;
            stack.push_back(item);
        }
        // Expanding, sizing, showing and processing events lays the rows out, so StateIconRect,
        // LabelRect and visualItemRect give real positions for the clicks that follow.
        tree.expandAll();
        tree.resize(300, 400);
        tree.show();
        QApplication::processEvents();
    }
    // "name:index name:index ..." of every item in order.
    std::string States() {
        std::string out;
        // The iterator walks depth first in display order, so the string follows the outline, e.g.
        // "r:2 a:2 b:1".
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            out += (out.empty() ? "" : " ") + (*it)->text(0).toStdString() + ":" +
                   std::to_string(CDGTreeCtrl::GetCheckIndex(*it));
        return out;
    }
    // A press and a release of `button` at a point of the tree's viewport.
    void Click(QPoint at, Qt::MouseButton button) {
        // Both events go to the viewport, where the tree takes its mouse input, with `at` in
        // viewport coordinates. The release holds no buttons, because the button was just let go.
        const QPoint global = tree.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &release);
    }
    void ClickBox(const std::string& name) {
        Click(tree.StateIconRect(items[name]).center(), Qt::LeftButton);
    }
    CDGTreeCtrl tree;
    std::map<std::string, QTreeWidgetItem*> items;
};

// `click` names the item whose box is clicked, and `expected` is States() after the click. `name`
// becomes the test's name, so it must stay letters, digits and underscores.
struct PropagationCase {
    const char* name;
    std::vector<std::string> outline;
    const char* click;
    const char* expected;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const PropagationCase& c, std::ostream* os) {
    *os << c.name;
}

class Propagation : public TreeFixture, public testing::WithParamInterface<PropagationCase> {};

// Beyond the resulting states, a click must give one checkChanged and one itemClick. The
// checkChanged names the clicked item, not the items propagation changed. The itemClick's second
// argument is true for a hit on the box.
TEST_P(Propagation, OneClickOneSignalAndTheTreeAfterIt) {
    const PropagationCase& c = GetParam();
    Build(c.outline);
    QSignalSpy changed(&tree, &CDGTreeCtrl::checkChanged);
    QSignalSpy clicked(&tree, &CDGTreeCtrl::itemClick);
    ClickBox(c.click);
    EXPECT_EQ(States(), c.expected);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QTreeWidgetItem*>(), items[c.click]);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_TRUE(clicked[0][1].toBool()) << "on the box";
}

// The cases give the rule: a click checks an unchecked box, and every boxed descendant takes the
// same index. Each ancestor also takes it when all its boxed children agree, else it becomes
// partial (2). In deep_mixed, l4 turns 3 beside other at 1, so l3 turns 2. l2 follows its only
// child to 2, and l1, with children at 2 and 1, turns 2. An index-0 item keeps its index and is
// skipped among siblings, while its children still follow and count.
INSTANTIATE_TEST_SUITE_P(
    Trees, Propagation,
    testing::Values(PropagationCase{"checking_a_parent_checks_every_descendant",
                                    {"a:1", " b:1", "  c:1", "   d:1", " e:1"},
                                    "a",
                                    "a:3 b:3 c:3 d:3 e:3"},
                    PropagationCase{"unchecking_one_child_makes_all_ancestors_partial",
                                    {"r:3", " a:3", "  b:3", "  c:3", " d:3"},
                                    "b",
                                    "r:2 a:2 b:1 c:3 d:3"},
                    PropagationCase{"last_unchecked_child_checks_parent_and_grandparent",
                                    {"r:2", " a:2", "  b:3", "  c:1", " d:3"},
                                    "c",
                                    "r:3 a:3 b:3 c:3 d:3"},
                    PropagationCase{"last_child_checks_parent_but_grandparent_stays_partial",
                                    {"r:2", " a:2", "  b:3", "  c:1", " d:1"},
                                    "c",
                                    "r:2 a:3 b:3 c:3 d:1"},
                    PropagationCase{"unchecking_the_last_checked_child_unchecks_the_parent",
                                    {"r:2", " a:3", " b:1"},
                                    "a",
                                    "r:1 a:1 b:1"},
                    PropagationCase{"partial_sibling_counts_as_different",
                                    {"r:2", " a:1", " b:2", "  c:3", "  d:1"},
                                    "a",
                                    "r:2 a:3 b:2 c:3 d:1"},
                    PropagationCase{"children_without_a_box_are_passed_over_not_their_children",
                                    {"r:1", " group:0", "  x:1", "  y:1", " z:1"},
                                    "r",
                                    "r:3 group:0 x:3 y:3 z:3"},
                    PropagationCase{"a_boxless_group_is_not_changed_and_its_parent_follows",
                                    {"r:1", " group:0", "  x:1", "  y:3"},
                                    "x",
                                    "r:3 group:0 x:3 y:3"},
                    PropagationCase{"boxless_siblings_are_skipped",
                                    {"r:1", " note:0", " a:1", " b:3"},
                                    "a",
                                    "r:3 note:0 a:3 b:3"},
                    PropagationCase{"deep_chain_up_five_levels",
                                    {"l1:1", " l2:1", "  l3:1", "   l4:1", "    l5:1"},
                                    "l5",
                                    "l1:3 l2:3 l3:3 l4:3 l5:3"},
                    PropagationCase{"deep_mixed_stops_at_the_first_difference",
                                    {"l1:1", " l2:1", "  l3:1", "   l4:1", "   other:1", " side:1"},
                                    "l4",
                                    "l1:2 l2:2 l3:2 l4:3 other:1 side:1"}),
    [](const testing::TestParamInfo<PropagationCase>& i) { return std::string(i.param.name); });

// In single-level mode a click or Space changes only that item: checking r leaves a and b alone.
// The signal's second argument is the new index, 3 for the first click and 1 for the third.
TEST_F(TreeFixture, SingleLevelChangesOnlyTheClickedItem) {
    Build({"r:1", " a:1", " b:1"});
    tree.SetSingleLevel(true);
    QSignalSpy changed(&tree, &CDGTreeCtrl::checkChanged);
    ClickBox("a");
    EXPECT_EQ(States(), "r:1 a:3 b:1");
    ClickBox("r");
    EXPECT_EQ(States(), "r:3 a:3 b:1");
    ClickBox("a");
    EXPECT_EQ(States(), "r:3 a:1 b:1");
    // Space works like a click on the box.
    tree.setCurrentItem(items["b"]);
    // The key event goes straight to the tree and acts on the current item set just before.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&tree, &space);
    EXPECT_EQ(States(), "r:3 a:1 b:3");
    ASSERT_EQ(changed.size(), 4);
    EXPECT_EQ(changed[0][1].toInt(), 3);
    EXPECT_EQ(changed[2][1].toInt(), 1);
}

// Only a press is sent, yet itemClick already counts one, so clicks are reported on press. On an
// index-0 item the spot near the row's left edge counts as label. Neither that press nor Space
// changes anything or emits checkChanged.
TEST_F(TreeFixture, ItemsWithoutABoxIgnoreClicksAndSpace) {
    Build({"group:0", " a:1"});
    QSignalSpy changed(&tree, &CDGTreeCtrl::checkChanged);
    QSignalSpy clicked(&tree, &CDGTreeCtrl::itemClick);
    const QRect cell = tree.visualItemRect(items["group"]);
    const QPoint at(cell.left() + 3, cell.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, tree.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &press);
    EXPECT_EQ(tree.HitTest(at, nullptr), CDGTreeCtrl::kHitOnLabel);
    tree.setCurrentItem(items["group"]);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&tree, &space);
    EXPECT_EQ(States(), "group:0 a:1");
    EXPECT_EQ(changed.size(), 0);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_FALSE(clicked[0][1].toBool()) << "a click on the label";
}

// Space on a partial item checks it like a click. Propagation reaches both children and r, whose
// only child is a. A second Space unchecks all four, and each key press gives one signal.
TEST_F(TreeFixture, SpaceTogglesTheSelectedItemWithPropagation) {
    Build({"r:1", " a:2", "  b:3", "  c:1"});
    QSignalSpy changed(&tree, &CDGTreeCtrl::checkChanged);
    tree.setCurrentItem(items["a"]);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&tree, &space);
    EXPECT_EQ(States(), "r:3 a:3 b:3 c:3") << "partial becomes checked";
    QApplication::sendEvent(&tree, &space);
    EXPECT_EQ(States(), "r:1 a:1 b:1 c:1");
    EXPECT_EQ(changed.size(), 2);
}

// The index sits in the bits chosen by the mask: 2 << 12 is 0x2000, index 2 under 0xF000. Setting
// index 0 removes b's box, leaves r at 2 and emits nothing, so only the first call is signalled.
TEST_F(TreeFixture, SetCheckStateByCodeReportsEveryIndexOnce) {
    Build({"r:1", " a:1", " b:1"});
    QSignalSpy changed(&tree, &CDGTreeCtrl::checkChanged);
    tree.SetCheckState(items["a"], 2 << 12, 0xF000, true);
    EXPECT_EQ(States(), "r:2 a:2 b:1");
    tree.SetCheckState(items["b"], 0, 0xF000, true);
    EXPECT_EQ(States(), "r:2 a:2 b:0") << "index 0 only removes the box";
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][1].toInt(), 2);
    tree.SetCheckState(items["r"], 3 << 12, 0xF000, false);
    EXPECT_EQ(States(), "r:3 a:2 b:0") << "without propagation the children stay";
}

// The points checked are the box and label centres, 20 px right of the label, and 5 px left of the
// child's box. Two more are x = 2 on the parent row, where its expand button is, and (10, 390),
// below both rows of the 400 px tree.
TEST_F(TreeFixture, HitTestKnowsBoxLabelIndentAndRight) {
    Build({"parent:1", " child:1"});
    const QRect box = tree.StateIconRect(items["child"]);
    const QRect label = tree.LabelRect(items["child"]);
    EXPECT_EQ(tree.HitTest(box.center(), nullptr), CDGTreeCtrl::kHitOnStateIcon);
    EXPECT_EQ(tree.HitTest(label.center(), nullptr), CDGTreeCtrl::kHitOnLabel);
    EXPECT_EQ(tree.HitTest(QPoint(label.right() + 20, label.center().y()), nullptr),
              CDGTreeCtrl::kHitOnRight);
    EXPECT_EQ(tree.HitTest(QPoint(box.left() - 5, box.center().y()), nullptr),
              CDGTreeCtrl::kHitOnIndent);
    EXPECT_EQ(tree.HitTest(QPoint(2, tree.visualItemRect(items["parent"]).center().y()), nullptr),
              CDGTreeCtrl::kHitOnButton);
    EXPECT_EQ(tree.HitTest(QPoint(10, 390), nullptr), CDGTreeCtrl::kHitNowhere);
}

// A right click on b's label makes b current and records it for GetRightClickedItem. It emits
// rightClicked with b and one itemClick marked off the box.
TEST_F(TreeFixture, RightClickSelectsAndReports) {
    Build({"a:1", "b:1"});
    QSignalSpy right(&tree, &CDGTreeCtrl::rightClicked);
    QSignalSpy clicked(&tree, &CDGTreeCtrl::itemClick);
    const QPoint at = tree.LabelRect(items["b"]).center();
    Click(at, Qt::RightButton);
    EXPECT_EQ(tree.currentItem(), items["b"]);
    EXPECT_EQ(tree.GetRightClickedItem(), items["b"]);
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(right[0][0].value<QTreeWidgetItem*>(), items["b"]);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_FALSE(clicked[0][1].toBool());

    // After a left press on a box the right click sends no click.
    ClickBox("a");
    clicked.clear();
    // With select-on-right-click off, and after a left click on a's box, a right click on b still
    // emits rightClicked. It emits no itemClick, and a stays current.
    tree.SetSelectOnRightClick(false);
    Click(at, Qt::RightButton);
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_EQ(right.size(), 2);
    EXPECT_EQ(tree.currentItem(), items["a"]) << "selection stays without select-on-right-click";
    // Deleting b clears the recorded item, so a deleted pointer is never returned. items["b"]
    // dangles from here on.
    delete items["b"];
    EXPECT_EQ(tree.GetRightClickedItem(), nullptr) << "a removed item is not handed out";
}

// The lambda, connected on the same thread, fills the DragBlock while BuildDragData runs. The
// resulting mime data holds the lambda's bytes under its format.
TEST_F(TreeFixture, DragCarriesTheOwnersBytes) {
    Build({"a:1"});
    QObject::connect(&tree, &CDGTreeCtrl::dragStarting,
                     [](QTreeWidgetItem* item, CDGTreeCtrl::DragBlock* block) {
                         block->data = item->text(0).toUtf8() + "-bytes";
                         block->format = "application/x-korvane-test";
                         block->run = true;
                     });
    std::unique_ptr<QMimeData> data = tree.BuildDragData(items["a"]);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("application/x-korvane-test"), QByteArray("a-bytes"));

    // A tree with no handler connected, given no item, builds no drag data.
    CDGTreeCtrl silent;
    EXPECT_EQ(silent.BuildDragData(nullptr), nullptr) << "no owner, no drag";
}

// Each index has a 13 × 13 picture. Indexes 1 to 3 are opaque at the corner and at the centre (6,
// 6), index 0 is transparent there, and unchecked and checked differ at the centre.
TEST(CheckPictures, FourStatesWithTheMaskSeeThrough) {
    CDGTreeCtrl tree;
    for (int i = 1; i < 4; ++i) {
        const QImage& image = tree.StateImage(i);
        ASSERT_EQ(image.size(), QSize(13, 13));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << "box edge of " << i;
        EXPECT_EQ(qAlpha(image.pixel(6, 6)), 255);
    }
    EXPECT_EQ(qAlpha(tree.StateImage(0).pixel(6, 6)), 0) << "image 0 is all mask";
    EXPECT_NE(tree.StateImage(1).pixel(6, 6), tree.StateImage(3).pixel(6, 6));
}

}  // namespace

// SystemDialogs under Wine: the real open-files dialog, folder browser and message boxes, each
// answered by a timer that finds the dialog of this thread and clicks it the way a user would.
#include <windows.h>

#include "ui/system_dialogs_win.h"
// shlobj.h needs windows.h first.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <functional>

#include "tests/support/temp_folder.h"
#include "tests/ui/support/gui_probe_win.h"
#include "ui/form_win.h"

namespace carvemontrix::test {
namespace {

// What the user does once the dialog is up; the timer goes on until a dialog has appeared.
std::function<bool(HWND dialog)> answer;

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string_view(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog && answer(dialog)) KillTimer(nullptr, timer);
}

class SystemDialogsTest : public ::testing::Test {
 protected:
  SystemDialogsTest() {
    ShowWindow(owner_.hwnd(), SW_SHOW);
    dialogs_.SetOwner(owner_.hwnd());
  }
  // Answers the next dialog that comes up with `action`; true once it has been answered.
  void WhenDialogIsUp(std::function<bool(HWND)> action) {
    answer = std::move(action);
    SetTimer(nullptr, 0, 20, AnswerDialog);
  }

  ui::Form owner_{{.caption = "Owner", .clientWidth = 300, .clientHeight = 200}};
  ui::SystemDialogs dialogs_;
  TempFolder folder_;
};

// The text of the item chosen in the folder browser's tree.
std::string SelectedTreeItem(HWND dialog) {
  HWND tree = FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr);
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  char text[MAX_PATH] = {};
  TVITEMA info{};
  info.mask = TVIF_TEXT;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = sizeof text;
  if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info))) return {};
  return text;
}

// The file name box of the explorer-style open dialog.
constexpr int kFileNameBox = 0x47C;  // cmb13

TEST_F(SystemDialogsTest, SeveralFilesComeBackAsTheFolderAndTheNamesSeparatedByCr) {
  folder_.Write("a.htm", "a");
  folder_.Write("b.html", "b");
  HWND owner = nullptr;
  WhenDialogIsUp([&](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    SetDlgItemTextA(dialog, kFileNameBox, "\"a.htm\" \"b.html\"");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  std::optional<std::string> picked = dialogs_.AskForFiles(
      folder_.path().string(), "HTML files and Web-Archives|*.htm; *.html; *.mht");
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(*picked, folder_.path().string() + "\ra.htm\rb.html");
  EXPECT_EQ(owner, owner_.hwnd());
}

TEST_F(SystemDialogsTest, OneFileComesBackAsItsFullPathAndCancelAsNothing) {
  folder_.Write("index.htm", "page");
  WhenDialogIsUp([](HWND dialog) {
    SetDlgItemTextA(dialog, kFileNameBox, "index.htm");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_EQ(dialogs_.AskForFiles(folder_.path().string(), "HTML|*.htm"), folder_.File("index.htm"));

  WhenDialogIsUp([](HWND dialog) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(dialogs_.AskForFiles(folder_.path().string(), "HTML|*.htm"), std::nullopt);
}

TEST_F(SystemDialogsTest, TheFolderBrowserGivesTheChosenFolderOrNothing) {
  const std::string chosen = folder_.path().string();
  const std::string leaf = folder_.path().filename().string();
  int ticks = 0;
  WhenDialogIsUp([&](HWND dialog) {
    // The folder is chosen, and confirmed once the tree shows it chosen (or, so that a failure
    // cannot hang the test, after some seconds).
    if (SelectedTreeItem(dialog) == leaf || ++ticks > 250) {
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      return true;
    }
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(chosen.c_str()));
    return false;
  });
  EXPECT_EQ(dialogs_.AskForFolder(), chosen);

  WhenDialogIsUp([](HWND dialog) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(dialogs_.AskForFolder(), "");
}

TEST_F(SystemDialogsTest, MessageBoxesHaveTheirOwnerTitleAndAnswer) {
  const struct {
    int button;
    bool answer;
  } cases[] = {{IDYES, true}, {IDNO, false}};
  for (const auto& c : cases) {
    HWND owner = nullptr;
    std::string title;
    WhenDialogIsUp([&](HWND box) {
      owner = GetWindow(box, GW_OWNER);
      char text[64] = {};
      GetWindowTextA(box, text, sizeof text);
      title = text;
      PostMessageA(box, WM_COMMAND, c.button, 0);
      return true;
    });
    EXPECT_EQ(
        dialogs_.AskYesNo(owner_.hwnd(), "Carvemontrix v2.2", "Вы хотите прервать обработку?"),
        c.answer);
    EXPECT_EQ(owner, owner_.hwnd());
    EXPECT_EQ(title, "Carvemontrix v2.2");
  }

  HWND informationOwner = owner_.hwnd();
  WhenDialogIsUp([&](HWND box) {
    informationOwner = GetWindow(box, GW_OWNER);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  dialogs_.ShowInformation("Carvemontrix v2.2", "Конец обработки");
  EXPECT_EQ(informationOwner, nullptr);  // no owner: the window stays usable
}

}  // namespace
}  // namespace carvemontrix::test

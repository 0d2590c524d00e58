// The password dialog: its template, its result, and the OK and Cancel handling.
#include <pthread.h>

#include <cstring>

#include "ui_fixture.h"

using sfxtest::EngineTest;

namespace {

class PasswordTest : public EngineTest {
  protected:
    HWND owner = nullptr;
    HWND box = nullptr;
    HWND edit = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        owner = hostwin::CreateTestWindow("#32770", nullptr, 0);
        box = hostwin::CreateTestWindow("#32770", owner, 0);
        edit = hostwin::CreateTestWindow("Edit", box, IDC_PASSWORD_EDIT);
    }

    void TearDown() override {
        if (sfx.password) {
            GlobalFree((HGLOBAL)sfx.password);
            sfx.password = nullptr;
        }
        EngineTest::TearDown();
    }

    int Ok(const std::string& typed) {
        SetWindowTextA(edit, typed.c_str());
        size_t ended = hostwin::EndedDialogs().size();
        EXPECT_EQ(PasswordDialogProc(box, WM_COMMAND, IDOK, 0), 0);
        return hostwin::EndedDialogs().size() > ended;
    }
};

// A stack of the test's own for one call: what the call leaves in its frames stays there for the
// test to look at once the thread has ended.
class OwnStack {
  public:
    OwnStack() : memory_((char*)aligned_alloc(kAlign, kSize)) { Clear(); }
    ~OwnStack() { free(memory_); }

    void Run(std::function<void()> call) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, memory_, kSize);
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, &attributes,
                      [](void* f) -> void* {
                          (*(std::function<void()>*)f)();
                          return nullptr;
                      },
                      &call),
                  0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
    }

    // The stack holds the text somewhere: read byte by byte, past what the sanitizer knows.
    __attribute__((no_sanitize("address"))) bool Holds(const std::string& text) const {
        for (size_t at = 0; at + text.size() <= kSize; at++) {
            size_t n = 0;
            while (n < text.size() && memory_[at + n] == text[n]) {
                n++;
            }
            if (n == text.size()) {
                return true;
            }
        }
        return false;
    }

    __attribute__((no_sanitize("address"))) void Clear() {
        for (size_t at = 0; at < kSize; at++) {
            memory_[at] = 0;
        }
    }

  private:
    static const size_t kAlign = 4096, kSize = 1 << 20;
    char* memory_;
};

__attribute__((noinline)) void LeaveOnStack(const std::string& text) {
    volatile char local[PASSWORD_TEMPLATE_BLOCK];
    for (size_t i = 0; i < text.size(); i++) {
        local[i] = text[i];
    }
}

u32 ReadU32(const u8* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (u32)p[3] << 24;
}

TEST_F(PasswordTest, NotNeededShowsNothing) {
    int shown = 0;
    hostwin::OnDialogBox([&](const void*, HWND, DLGPROC, LPARAM) -> INT_PTR { return ++shown; });
    sfx.passwordNeeded = 0;
    EXPECT_EQ(AskForPassword(owner), 1);
    EXPECT_EQ(shown, 0);
}

TEST_F(PasswordTest, ShowsTheInflatedTemplateAndMapsItsResult) {
    sfx.passwordNeeded = 1;
    sfx.instance = (HINSTANCE)0x400000;
    std::vector<u8> seen;
    HWND seenOwner = nullptr;
    DLGPROC seenProc = nullptr;
    INT_PTR answer = 0;
    hostwin::OnDialogBox([&](const void* t, HWND o, DLGPROC proc, LPARAM init) -> INT_PTR {
        seen.assign((const u8*)t, (const u8*)t + PASSWORD_TEMPLATE_BLOCK);
        seenOwner = o;
        seenProc = proc;
        EXPECT_EQ(init, 0);
        return answer;
    });
    int live = hostwin::LiveAllocations();
    const struct {
        INT_PTR dialogResult;
        int expected;
    } cases[] = {{1, 1}, {0, 0}, {-1, 1}}; // a dialog that cannot be shown goes on
    for (const auto& c : cases) {
        answer = c.dialogResult;
        EXPECT_EQ(AskForPassword(owner), c.expected) << c.dialogResult;
        EXPECT_EQ(hostwin::LiveAllocations(), live); // both template blocks given back
        EXPECT_EQ(sfx.memoryOutput, 0);
        EXPECT_EQ(sfx.inputCursor, nullptr);
        EXPECT_EQ(sfx.outputCursor, nullptr);
    }
    EXPECT_EQ(seenOwner, owner);
    EXPECT_EQ(seenProc, &PasswordDialogProc);
    ASSERT_EQ(seen.size(), (size_t)PASSWORD_TEMPLATE_BLOCK);
    EXPECT_EQ(ReadU32(&seen[0]), 0x90C800C4u); // style
    EXPECT_EQ(ReadU32(&seen[4]), 0u);          // extended style
    EXPECT_EQ(seen[8] | seen[9] << 8, 4);      // controls
    // The template is 410 bytes; the rest of the block stays zero.
    for (size_t i = 410; i < seen.size(); i++) {
        ASSERT_EQ(seen[i], 0) << i;
    }
    // No menu, the default class, then the caption in UTF-16.
    std::string caption;
    for (size_t i = 22; seen[i] || seen[i + 1]; i += 2) {
        caption.push_back((char)seen[i]);
    }
    EXPECT_EQ(caption, "Mirvak Self-Extractor - Password");
}

TEST_F(PasswordTest, NoMemoryForTheTemplateIsFatalAndForTheCopyAbandons) {
    sfx.passwordNeeded = 1;
    int shown = 0;
    hostwin::OnDialogBox([&](const void*, HWND, DLGPROC, LPARAM) -> INT_PTR { return ++shown; });
    // Between runs, with the main dialog up, the fatal box ends the process with code 0.
    sfx.mainDialog = owner;
    sfx.startupGuardArmed = 1;
    hostwin::FailAllocation(1);
    int exitCode = -1;
    try {
        AskForPassword(owner);
    } catch (const hostwin::ProcessExit& exit) {
        exitCode = (int)exit.code;
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(OnlyBoxText(), "no memory for resources");
    EXPECT_EQ(hostwin::MessageBoxes()[0].type, (UINT)(MB_OK | MB_ICONHAND));
    EXPECT_EQ(hostwin::MessageBoxes()[0].owner, owner);

    // The allocations after the template block belong to the decoder (fatal as well) up to the
    // movable copy: the first failure that does not end the process is the copy's, and it
    // abandons the request without a dialog.
    int result = -1;
    for (int nth = 2; nth < 64 && result < 0; nth++) {
        hostwin::FailAllocation(nth);
        try {
            result = AskForPassword(owner);
        } catch (const hostwin::ProcessExit&) {
        }
    }
    hostwin::FailAllocation(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, 0);
}

TEST_F(PasswordTest, InitCentresTheDialog) {
    RECT frame = {10, 20, 310, 170};
    hostwin::SetWindowRect(box, frame);
    EXPECT_EQ(PasswordDialogProc(box, WM_INITDIALOG, 0, 0), 1);
    RECT now;
    GetWindowRect(box, &now);
    EXPECT_EQ(now.left, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2);
    EXPECT_EQ(now.top, (GetSystemMetrics(SM_CYSCREEN) - 150) / 2);
    EXPECT_EQ(now.right - now.left, 300);
}

TEST_F(PasswordTest, OkTakesTheTypedTextBoundedTo254) {
    EXPECT_FALSE(Ok("")); // empty: stays open
    EXPECT_EQ(sfx.password, nullptr);

    EXPECT_TRUE(Ok(std::string(300, 'p')));
    ASSERT_NE(sfx.password, nullptr);
    EXPECT_EQ(std::string(sfx.password), std::string(254, 'p'));
    EXPECT_EQ(hostwin::EndedDialogs().back().result, 1);

    // A second OK replaces the block: only one password block lives.
    int live = hostwin::LiveAllocations();
    EXPECT_TRUE(Ok("second"));
    EXPECT_STREQ(sfx.password, "second");
    EXPECT_EQ(hostwin::LiveAllocations(), live);
    EXPECT_EQ(hostwin::InvalidFreeCount(), 0);
}

TEST_F(PasswordTest, CancelAndNotificationsKeepThePassword) {
    EXPECT_TRUE(Ok("first"));
    size_t ended = hostwin::EndedDialogs().size();
    SetWindowTextA(edit, "other");
    // Notifications carry a code in the high word and are not commands.
    EXPECT_EQ(PasswordDialogProc(box, WM_COMMAND, MAKEWPARAM(IDOK, 1), 0), 0);
    EXPECT_EQ(
        PasswordDialogProc(box, WM_COMMAND, MAKEWPARAM(IDC_PASSWORD_EDIT, 0x300 /* a change */), 0),
        0);
    EXPECT_EQ(PasswordDialogProc(box, WM_COMMAND, 999, 0), 0);
    EXPECT_EQ(hostwin::EndedDialogs().size(), ended);
    EXPECT_EQ(PasswordDialogProc(box, WM_COMMAND, IDCANCEL, 0), 0);
    ASSERT_EQ(hostwin::EndedDialogs().size(), ended + 1);
    EXPECT_EQ(hostwin::EndedDialogs().back().result, 0);
    EXPECT_STREQ(sfx.password, "first");
}

TEST_F(PasswordTest, TypedAndReplacedPasswordsAreClearedFromMemory) {
    const std::string first = "first-password-typed-0123456789";
    const std::string second = "second-password-typed-9876543210";
    // A replaced password block is cleared before it is freed.
    std::vector<std::string> freed;
    hostwin::OnFree([&](const void* memory, size_t size) {
        if (memory == sfx.password) {
            freed.emplace_back((const char*)memory, size);
        }
    });
    EXPECT_TRUE(Ok(first));
    EXPECT_TRUE(Ok(second));
    hostwin::OnFree(nullptr);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0], std::string(first.size() + 1, '\0'));

    // The text read from the edit passes through the dialog's stack and does not stay there. An
    // OK without memory for the new block shows it: nothing runs after the read that would write
    // over the returned frames. The stack is first shown to keep what a returned call left.
    OwnStack stack;
    stack.Run([&] { LeaveOnStack(first); });
    ASSERT_TRUE(stack.Holds(first));
    stack.Clear();
    SetWindowTextA(edit, first.c_str());
    hostwin::FailAllocation(1);
    stack.Run([&] { PasswordDialogProc(box, WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(sfx.password, nullptr);
    EXPECT_FALSE(stack.Holds(first));
}

TEST_F(PasswordTest, NoMemoryAtOkLeavesNoPasswordAndTheDialogOpen) {
    EXPECT_TRUE(Ok("first"));
    hostwin::FailAllocation(1);
    EXPECT_FALSE(Ok("second"));
    EXPECT_EQ(sfx.password, nullptr);
    EXPECT_TRUE(Ok("third")); // a further OK tries again
    EXPECT_STREQ(sfx.password, "third");
}

} // namespace

// The program on the /proc/sys layer rooted at a fixture tree, in one process
// on the in-memory screen: names with dots, value previews, the properties
// box and writes that change a file, the missing tree, and the kernel layer's
// faults as the user meets them (parameters that vanish or turn into a link
// after the snapshot, a 1 MiB value and one beyond the size cap, names and
// values that look like markup).
#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/app_screen/screen_flow.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using namespace app_screen;
using enum boxkit::function_key;
using test_support::read_file;

// The fixture tree lies below /tmp, as the terminal tests' does: it goes when
// the tests end.
class fixture_sys_cleanup : public ::testing::Environment {
  public:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(fs::path(APP_SCREEN_FIXTURE_SYS).parent_path(), ec);
    }
};
const auto *const cleanup = ::testing::AddGlobalTestEnvironment(new fixture_sys_cleanup);

class FixtureSys : public flow_test {
  protected:
    // The program's root, built afresh with `files`; the screen `cols` by `lines`.
    static fs::path fresh(const std::vector<test_support::fixture_file> &files, int cols = 100,
                          int lines = 30) {
        test_support::fresh_tree(APP_SCREEN_FIXTURE_SYS, files);
        program_screen::prepare_screen(lines, cols);
        return APP_SCREEN_FIXTURE_SYS;
    }
};

TEST_F(FixtureSys, BrowseAndWriteAValue) {
    const fs::path root = fresh({
        {"kernel/hostname", "alpha\n"},
        {"kernel/ostype", "Linux\n", 0444},
        {"net/eth0.1/mtu", "1500\n"},
        {"net/ipv4/ip_forward", "0\n"},
        {"vm/drop_caches", "", 0200},
        {"vm/swappiness", "60\n"},
    });
    term::then([] {
        EXPECT_TRUE(shows("+ vm"));
        EXPECT_TRUE(shows("+ kernel")) << screen();
        EXPECT_TRUE(shows("+ net")) << screen();
    });
    // A directory named with a dot is one component, its dot written as '/'.
    term::press(down);
    term::then([] { EXPECT_EQ(bottom(), "net"); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows("+ .eth0/1")); });
    term::press(down);
    term::type("\r");
    term::then([] {
        EXPECT_TRUE(shows(".mtu"));
        EXPECT_NE(line_with(".mtu").find("1500"), std::string::npos) << screen();
        EXPECT_EQ(bottom(), "net.eth0/1");
    });
    // vm: a write-only file has no preview; swappiness shows its value.
    term::press(end);
    term::type("\r");
    term::then([] {
        EXPECT_NE(line_with(".swappiness").find("60"), std::string::npos) << screen();
        EXPECT_NE(line_with(".drop_caches"), "");
    });
    // Set Value on swappiness writes the file.
    term::press(end);
    term::then([] { EXPECT_EQ(bottom(), "vm.swappiness"); });
    term::type("s");
    term::then([] { EXPECT_TRUE(shows("Set Value")); });
    term::press(end);
    term::press(backspace, 2);
    term::type("10\r");
    term::then([root] {
        EXPECT_TRUE(shows("60 -> 10")) << screen();
        EXPECT_EQ(read_file(root / "vm" / "swappiness").substr(0, 2), "10");
    });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows("<Navigate>")); });
    // Collapsing and expanding vm reads the new value.
    term::press(up, 2);
    term::then([] { EXPECT_EQ(bottom(), "vm"); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows("+ vm")); });
    term::type("\r");
    term::then(
        [] { EXPECT_NE(line_with(".swappiness").find("10"), std::string::npos) << screen(); });
    quit({"-V"});
}

// Without its tree the program says what is true of this kernel: the tree is
// missing or unreadable and /proc is mounted so; nothing of FreeBSD's module.
TEST_F(FixtureSys, AMissingTreeTellsHowToMountProc) {
    fs::remove_all(fresh({}));
    term::then([] {
        for (const char *text :
             {" Error ", "The kernel's parameter tree at", "is missing or unreadable.",
              "Make sure that /proc is mounted,", "mount -t proc proc /proc", "Quit"})
            EXPECT_TRUE(shows(text)) << text << "\n" << screen();
        EXPECT_FALSE(shows("kldload")) << screen();
    });
    term::type("\x1b");
    run_to_end({}, 1);
}

TEST_F(FixtureSys, PropertiesAndWrites) {
    const fs::path root =
        fresh({{"kernel/hostname", "alpha\n"}, {"kernel/ostype", "Linux\n", 0444}}, 100, 40);
    const fs::path hostname = root / "kernel" / "hostname";
    term::then([] { EXPECT_TRUE(shows("+ kernel")); });
    term::type("p");
    term::then([] {
        EXPECT_TRUE(shows_box("OID:", "kernel",
                              properties_text("1", "kernel", {}, "RD", "node", "N", "Undefined",
                                              {"No value, parameter is a NODE"})));
    });
    term::type("\r");
    term::then([] { EXPECT_TRUE(back_on_row("OID:", "kernel")); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows(".ostype")); });

    // A file the owner may not write is refused.
    focus_row("kernel.ostype");
    term::type("s");
    term::then(
        [] { EXPECT_TRUE(shows_box("This parametes", "", {"This parametes has not WR flag"})); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(back_on_row("This parametes", "kernel.ostype")); });

    // Cancel and ESC leave the file as it was.
    focus_row("kernel.hostname");
    for (const std::string close : {"\t\t\r", "\x1b"}) {
        term::type("s");
        term::then([] {
            EXPECT_TRUE(shows_box("kernel.hostname,", "",
                                  form_text("kernel.hostname", "string", "A", "alpha")));
        });
        retype("gamma");
        term::then([] { EXPECT_TRUE(shows("gamma")); });
        term::type(close);
        term::then([hostname, close] {
            SCOPED_TRACE(close.size());
            EXPECT_TRUE(back_on_row("Write the new value", "kernel.hostname"));
            EXPECT_EQ(read_file(hostname), "alpha\n");
        });
    }

    // A confirmed text replaces the file's content; the box shows it read anew.
    term::type("s");
    term::then([] { EXPECT_TRUE(shows("Current value: alpha.")); });
    retype("beta");
    term::then([] { EXPECT_TRUE(field_shows("kernel.hostname,", "beta")) << screen(); });
    term::type("\r");
    term::then([hostname] {
        EXPECT_TRUE(shows_box("alpha -> beta", "", {"alpha -> beta"}));
        EXPECT_EQ(read_file(hostname), "beta\n"); // the text and a newline, as echo writes it
    });
    term::type("\r");
    term::then([] { EXPECT_TRUE(back_on_row("alpha -> beta", "kernel.hostname")); });
    term::type("p");
    term::then([] {
        EXPECT_TRUE(shows_box("OID:", ".hostname",
                              properties_text("1 .1", "kernel.hostname", {}, "RD, WR", "string",
                                              "A", "Defined", {"beta"})));
    });
    term::type("\x1b");
    term::then([] { EXPECT_TRUE(back_on_row("OID:", "kernel.hostname")); });
    quit({});
}

TEST_F(FixtureSys, ParametersThatVanishAfterTheSnapshot) {
    const fs::path root = fresh({{"kernel/hostname", "alpha\n"}, {"vm/swappiness", "60\n"}});
    term::then([root] {
        ASSERT_TRUE(shows("+ vm"));
        // One file goes, another becomes a FIFO that nobody writes to.
        fs::remove(root / "kernel" / "hostname");
        fs::remove(root / "vm" / "swappiness");
        ASSERT_EQ(mkfifo((root / "vm" / "swappiness").c_str(), 0644), 0);
    });
    term::press(end);
    term::type("\r");
    term::then([] {
        // No hang on the FIFO, an empty preview.
        EXPECT_TRUE(shows(".swappiness"));
        EXPECT_EQ(line_with(".swappiness").find("60"), std::string::npos);
    });
    term::press(down);
    term::type("p");
    term::then([] { EXPECT_TRUE(shows("Cannot get value size via sysctl()")) << screen(); });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("Cannot get value size")); });

    // Writing a parameter that is gone fails and creates nothing.
    term::press(home);
    term::type("\r");
    term::press(down);
    term::then([] { EXPECT_EQ(bottom(), "kernel.hostname"); });
    term::type("s");
    // The reason stands as the current value; the field starts empty.
    term::then([] { EXPECT_TRUE(shows("Current value: Cannot get value size via sysctl().")); });
    term::type("\r");
    term::then([root] {
        EXPECT_TRUE(shows("Cannot set value: error sysctl() No such file or directory"))
            << screen();
        EXPECT_FALSE(fs::exists(root / "kernel" / "hostname"));
    });
    term::type("\r");
    term::then([] {
        EXPECT_FALSE(shows("Cannot set value"));
        EXPECT_TRUE(shows("<Quit>"));
    });
    quit({"-V"});
}

TEST_F(FixtureSys, AOneMebibyteValueScrollsToItsLastByte) {
    std::string value;
    while (value.size() < (1u << 20))
        value += "0123456789abcdef";
    value.resize((1u << 20) - 13);
    value += " END-OF-VALUE"; // 1 MiB in all
    fresh({{"kernel/big", value + "\n"}});
    term::then([] { EXPECT_TRUE(shows("+ kernel")); });
    term::type("\r");
    term::then([] { EXPECT_NE(line_with(".big").find("Open [Properties]"), std::string::npos); });
    term::press(down);
    term::type("p");
    term::then([] {
        EXPECT_TRUE(shows("<Close>"));
        EXPECT_TRUE(shows("0%")) << screen();
    });
    term::press(end);
    term::then([] {
        EXPECT_TRUE(shows("100%")) << screen();
        const text_rows text = box_with("END-OF-VALUE").text;
        ASSERT_FALSE(text.empty()) << screen();
        EXPECT_TRUE(text.back().ends_with("END-OF-VALUE")) << screen();
    });
    term::press(home);
    term::then([] { EXPECT_TRUE(shows("OID: 1 .1")); });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("<Close>")); });
    quit({"-V"});
}

// The directory "kernel" becomes a link to a directory outside the tree after
// the snapshot: nothing there is read or written.
TEST_F(FixtureSys, ADirectoryReplacedByALinkIsNotFollowed) {
    test_support::temp_dir outside("kernel-faults-outside");
    test_support::write_file(outside.path() + "/hostname", "outside\n");
    const fs::path root = fresh({{"kernel/hostname", "alpha\n"}});
    const std::string elsewhere = outside.path();
    term::then([root, elsewhere] {
        ASSERT_TRUE(shows("+ kernel"));
        fs::remove_all(root / "kernel");
        fs::create_directory_symlink(elsewhere, root / "kernel");
    });
    term::type("\r");
    term::press(down);
    term::then([] {
        EXPECT_EQ(bottom(), "kernel.hostname");
        EXPECT_EQ(line_with(".hostname").find("outside"), std::string::npos);
    });
    term::type("p");
    term::then([] { EXPECT_TRUE(shows("Too many levels of symbolic links")) << screen(); });
    close_box("OID:");
    set_text("evil", "Cannot set value: error sysctl() Too many levels");
    close_box("Cannot set value");
    quit({"-V"});
    EXPECT_EQ(read_file(elsewhere + "/hostname"), "outside\n");
}

TEST_F(FixtureSys, AValueBeyondTheSizeCapIsAReason) {
    fresh({{"kernel/huge", std::string((16u << 20) + 1, 'x')}});
    term::then([] { EXPECT_TRUE(shows("+ kernel")); });
    term::type("\r");
    term::press(down);
    term::then([] {
        EXPECT_EQ(bottom(), "kernel.huge");
        EXPECT_EQ(line_with(".huge").find("xxx"), std::string::npos) << screen();
    });
    term::type("p");
    term::then([] { EXPECT_TRUE(shows("Cannot get value: File too large")) << screen(); });
    close_box("OID:");
    quit({"-V"});
}

// The form has no markup: a backslash shows as itself there. A newline in a
// name shows as ^J and keeps the Name line and the form's first line whole.
TEST_F(FixtureSys, NamesAndValuesShowAsTheyAre) {
    fresh({{"kernel/a\nb", "1\n"}, {"kernel/m\\Zbark", "\\Zu under\n"}});
    term::then([] { EXPECT_TRUE(shows("+ kernel")); });
    term::type("\r");
    term::press(down);
    term::then([] { EXPECT_EQ(bottom(), "kernel.a^Jb"); });
    term::type("p");
    term::then([] { EXPECT_TRUE(shows("Name: kernel.a^Jb")) << screen(); });
    close_box("OID:");
    term::type("s");
    term::then([] {
        EXPECT_TRUE(shows(form_last_line));
        const text_rows form = box_with("kernel.a^Jb,").text;
        ASSERT_FALSE(form.empty()) << screen();
        EXPECT_EQ(form.at(0), "kernel.a^Jb,") << screen();
    });
    term::type("\x1b");
    term::then([] { EXPECT_FALSE(shows(form_last_line)); });

    term::press(down);
    term::type("s");
    term::then([] {
        EXPECT_TRUE(shows(form_last_line));
        const text_rows form = box_with("kernel.m\\Zbark,").text;
        ASSERT_GE(form.size(), 2u) << screen();
        EXPECT_EQ(form[1], "Type: string, Format: A, Current value: \\Zu under.") << screen();
        EXPECT_EQ(form.back(), "\\Zu under") << screen();
    });
    term::type("\x1b");
    term::then([] { EXPECT_FALSE(shows(form_last_line)); });
    quit({});
}

} // namespace

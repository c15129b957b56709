// The run operation wired to a scripted stand-in for the platform, so every way
// the process ends can be checked without a toolkit: the status, what reaches
// standard error and how often the exit steps run.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <stdexcept>

#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "shell/PlatformApplication.h"
#include "shell/Shell.h"

using namespace kelvary;

namespace {

// Chooses what FakeApplication::run does once launched. It is a global because run_shell builds
// the application through the factory functions below, which take no scenario, so each test sets
// it before running.
enum class Scenario { CloseTheWindow, Quit, TaskFails, ReopenThenClose };
Scenario scenario = Scenario::CloseTheWindow;

// Keeps posted tasks until drain runs them on the calling thread; after shut_down every post
// fails.
class FakeLoop final : public MainLoop {
public:
    bool is_loop_thread() const override { return true; }
    ErrorOr<void> post(Task task) override
    {
        if (m_shut_down)
            return Error("shut down");
        m_tasks.push_back(std::move(task));
        return {};
    }
    void shut_down() override
    {
        // The only output a normal exit may cause, so the tests can count it.
        std::fputs("[exit steps]\n", stderr);
        m_shut_down = true;
        // Tasks still queued at shutdown are dropped unrun.
        m_tasks.clear();
    }
    // Runs tasks in posting order. The first one that throws is reported through on_task_failed
    // and draining stops, leaving any later tasks queued.
    void drain()
    {
        while (!m_tasks.empty()) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            try {
                task();
            } catch (std::exception const& exception) {
                if (on_task_failed)
                    on_task_failed(Error(exception.what()));
                return;
            }
        }
    }

private:
    std::deque<Task> m_tasks;
    bool m_shut_down {false};
};

class FakeWindow final : public PlatformWindow {
public:
    WindowId id() const override { return 7; }
    bool is_visible() const override { return true; }
    void present() override { }
};

class FakeWebView final : public PlatformWebView {
public:
    void load_url(std::string const& url) override
    {
        // Any other first page writes a marker to standard error, which breaks the exact match the
        // exit test makes.
        if (url != "https://chat.kelvary.com")
            std::fprintf(stderr, "[unexpected first page %s]\n", url.c_str());
    }
    void take_focus() override { }
};

class FakeMenuBar final : public PlatformMenuBar {
public:
    ErrorOr<void> install(MenuModel const& model) override
    {
        // install fails unless the model has six submenus, as the default menu does.
        if (model.submenus.size() != 6)
            return Error("the menu is not the default one");
        return {};
    }
};

class FakeApplication final : public PlatformApplication {
public:
    // The cast relies on the loop having come from make_platform_main_loop below, which always
    // builds a FakeLoop.
    explicit FakeApplication(MainLoop& loop)
        : m_loop(static_cast<FakeLoop&>(loop))
    { }

    ErrorOr<void> set_up() override { return {}; }
    std::string running_name() const override { return "Kelvary"; }
    PlatformMenuBar& menu_bar() override { return m_menu_bar; }

    ErrorOr<std::unique_ptr<PlatformWindow>> create_window(WindowAttributes const&) override
    {
        auto window = std::make_unique<FakeWindow>();
        // Keeps a raw pointer to the window so close_window can fire its hooks; ownership passes
        // to the caller.
        m_window = window.get();
        return std::unique_ptr<PlatformWindow>(std::move(window));
    }
    ErrorOr<std::unique_ptr<PlatformWebView>> create_web_view(
        PlatformWindow&, WebViewAttributes const&, WebViewServices const&) override
    {
        return std::unique_ptr<PlatformWebView>(std::make_unique<FakeWebView>());
    }

    void run() override
    {
        // on_launched comes first so the window exists before a scenario acts on it.
        on_launched();
        switch (scenario) {
        case Scenario::CloseTheWindow:
            close_window();
            break;
        case Scenario::ReopenThenClose:
            // reopen(true) must answer true and reopen(false) false; any other answer writes a
            // marker to standard error.
            if (!on_reopen(true) || on_reopen(false))
                std::fputs("[reopen answered wrongly]\n", stderr);
            close_window();
            break;
        case Scenario::Quit:
            on_terminate();
            break;
        case Scenario::TaskFails:
            (void)m_loop.post([] { throw std::runtime_error("posted task failed"); });
            m_loop.drain();
            break;
        }
        // A normal scenario must stop the loop from inside before run returns; otherwise a marker
        // on standard error breaks the exact match.
        if (!m_stopped)
            std::fputs("[loop returned without a stop]\n", stderr);
    }
    void stop() override { m_stopped = true; }

private:
    void close_window()
    {
        // Copies: the hooks may drop the window they belong to.
        auto close_request = m_window->on_close_request;
        auto destroyed = m_window->on_destroyed;
        close_request();
        destroyed();
        // A late second report for the same window changes nothing.
        destroyed();
    }

    FakeLoop& m_loop;
    FakeMenuBar m_menu_bar;
    FakeWindow* m_window {nullptr};
    bool m_stopped {false};
};

AppDescription kelvary_description()
{
    auto description = build_app_description(embedded_asset_table());
    EXPECT_FALSE(description.is_error());
    return description.release_value();
}

} // namespace

namespace kelvary {

// run_shell obtains its loop and application through these two functions, so defining them here
// wires it to the fakes.
std::unique_ptr<MainLoop> make_platform_main_loop()
{
    return std::make_unique<FakeLoop>();
}

std::unique_ptr<PlatformApplication> make_platform_application(AppDescription const&, MainLoop& loop)
{
    return std::make_unique<FakeApplication>(loop);
}

} // namespace kelvary

TEST(ShellRun, EveryNormalWayOutEndsWithZeroAfterTheExitStepsRanOnce)
{
    // EXPECT_EXIT runs each scenario in a child process and requires exit code 0 with standard
    // error holding exactly one "[exit steps]" line, so the exit steps ran once and nothing else
    // was written.
    for (auto way : {Scenario::CloseTheWindow, Scenario::ReopenThenClose, Scenario::Quit}) {
        scenario = way;
        EXPECT_EXIT(
            (void)run_shell({}, kelvary_description()), testing::ExitedWithCode(0), "^\\[exit steps\\]\n$")
            << "scenario " << static_cast<int>(way);
    }
}

TEST(ShellRun, AWindowThatCannotBeCreatedEndsWithAFailureAndNoExitSteps)
{
    scenario = Scenario::CloseTheWindow;
    auto description = kelvary_description();
    // A label with a space breaks the character rule, so setup fails and the process exits with 1
    // and a message quoting the label; the exit-steps marker must not appear.
    description.config.app.windows.front().label = "main window";
    EXPECT_EXIT((void)run_shell({}, std::move(description)), testing::ExitedWithCode(1),
        "^Failed to setup app: Window label must include only alphanumeric characters.*\"main window\"\n$");
}

TEST(ShellRun, AFailureInsideTheLoopLeavesTheRunOperationAsAnError)
{
    scenario = Scenario::TaskFails;
    // Here run_shell returns instead of exiting, and its error carries the thrown message.
    auto failure = run_shell({}, kelvary_description());
    EXPECT_EQ(failure.message(), "posted task failed");
}

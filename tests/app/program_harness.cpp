/*
 * Runs the built program as a child process, drives its windows through an X display, and compares
 * what they show with frames rendered by a machine built in this process.
 * ProgramWithRomsTest::SetUp skips or fails the test before its body when the program or the ROMs
 * are absent; otherwise it copies the ROMs into home_'s ROM directory. ProgramProcess owns one
 * child and a temporary file holding its error output, and kills and reaps the child if a test has
 * not. XSession finds windows, reads their pictures and icons, and fakes pointer and key input
 * through XTest. reference_frames collects hashes of rendered frames, and expect_window_shows
 * polls a window until its picture matches one of them.
 */
#include "program_harness.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "core/machine/step.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina::test {
namespace {

using Clock = std::chrono::steady_clock;

// Reports only; a window that went away between two calls is not an error
// for these tests.
int ignore_x_errors(Display* /*display*/, XErrorEvent* /*event*/) { return 0; }

}  // namespace

// Gives the CORVINA_PROGRAM build definition, or an empty path when it is not defined; SetUp
// treats an empty path as a program that was not built.
std::string program_path() {
#ifdef CORVINA_PROGRAM
  return CORVINA_PROGRAM;
#else
  return "";
#endif
}

void ProgramWithRomsTest::SetUp() {
  if (program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  const std::optional<std::filesystem::path> os = find_testdata("roms/cpc6128fr.rom");
  const std::optional<std::filesystem::path> amsdos = find_testdata("roms/amsdos.rom");
  // A missing ROM fails the test under CI and only skips it elsewhere, so a CI run cannot pass
  // without exercising the program.
  if (!os || !amsdos) {
    if (running_in_ci()) FAIL() << "test data missing under CI: the ROMs";
    GTEST_SKIP() << "test data not found: the ROMs (set CORVINA_TESTDATA)";
  }
  os_ = *os;
  amsdos_ = *amsdos;
  std::filesystem::create_directories(home_.rom_dir());
  // The copies are given the file names under which these tests place the ROMs in home_'s ROM
  // directory, whatever the source files are called.
  std::filesystem::copy_file(os_, home_.rom_dir() / "OS6128-AZERTY.rom");
  std::filesystem::copy_file(amsdos_, home_.rom_dir() / "AMSDOS.ROM");
}

ProgramProcess::ProgramProcess(const std::vector<std::string>& args, ChildOptions options) {
  // mkstemp fills in the trailing XXXXXX in place, which is why the template is a writable
  // std::string and its data() is passed.
  std::string stderr_template = (std::filesystem::temp_directory_path() / "corvina-program-stderr-XXXXXX").string();
  const int stderr_fd = mkstemp(stderr_template.data());
  // If the file cannot be created, no child is spawned and stderr_path_ stays empty, so
  // error_output has nothing to read and the destructor has nothing to remove.
  if (stderr_fd < 0) return;
  stderr_path_ = stderr_template;
  std::vector<std::string> argv = {program_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  options.stderr_fd = stderr_fd;
  pid_ = spawn_tied_child(argv, options);
  // Only this process's descriptor is closed after spawning; the file stays on disk, and
  // error_output reads it by its path.
  close(stderr_fd);
}

ProgramProcess::~ProgramProcess() {
  // A positive pid_ means the child has not been reaped yet, because wait_exit sets it to -1 once
  // it reaps the child; such a child is killed outright and reaped, so no test leaves a process
  // behind.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
}

// Polls every 20 ms with WNOHANG until the child ends or the timeout passes. It returns the exit
// code only for a normal exit; death by a signal, a timeout, or a child that was never spawned all
// give nullopt. After a timeout pid_ is kept, so the child can still be stopped or killed later.
std::optional<int> ProgramProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto end = Clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    if (Clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Sends the given signal, then waits as wait_exit does. A child that dies of the signal itself
// gives nullopt, not an exit code.
std::optional<int> ProgramProcess::stop(int signal, std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  kill(pid_, signal);
  return wait_exit(timeout);
}

// Reads the whole error file as it stands, so output the child writes later is not included.
std::string ProgramProcess::error_output() const {
  std::ifstream file(stderr_path_);
  std::stringstream text;
  text << file.rdbuf();
  std::string errors = text.str();
  // A sanitizer build's LeakSanitizer lists the suppressions it used (for
  // libraries that are not ours) when the program ends: not the program's
  // own output.
  const size_t suppressions = errors.find("Suppressions used:");
  // Cuts from the start of the dash line above the marker to the end of the text. For
  // "abc\n-----\nSuppressions used:\n..." the first rfind finds the line feed that ends "-----",
  // the second finds the one that ends "abc", and erasing from just after it leaves "abc\n". With
  // no earlier line feed, everything is erased.
  if (suppressions != std::string::npos) {
    // Back to the start of the line of dashes that opens the list.
    const size_t dash_line_end = suppressions == 0 ? std::string::npos : errors.rfind('\n', suppressions - 1);
    const size_t before = dash_line_end == std::string::npos || dash_line_end == 0
                              ? std::string::npos
                              : errors.rfind('\n', dash_line_end - 1);
    errors.erase(before == std::string::npos ? 0 : before + 1);
  }
  return errors;
}

XSession::XSession() {
  // Opens the display named by the environment. display_ may be null, and the destructor only
  // closes a display that was opened.
  display_ = XOpenDisplay(nullptr);
  // Replaces Xlib's default error handler, which would end the test process on the first X error.
  if (display_ != nullptr) XSetErrorHandler(ignore_x_errors);
}

XSession::~XSession() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Searches only the root's direct children and stops at the first whose name equals the text
// exactly; the child list returned by XQueryTree is freed in every case except a failed query.
std::optional<unsigned long> XSession::find_window(const std::string& title_text) {
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<unsigned long> found;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count) == 0) return found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (title(children[i]) == title_text) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<unsigned long> XSession::wait_for_window(const std::string& title_text,
                                                       std::chrono::milliseconds timeout) {
  std::optional<unsigned long> window;
  // The assignment inside the condition keeps the most recent lookup. After a timeout the result
  // can therefore be a window that was found but never became viewable, or nullopt if none was
  // found.
  wait_until([&] { return (window = find_window(title_text)).has_value() && is_viewable(*window); }, timeout);
  return window;
}

bool XSession::is_viewable(unsigned long window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
  return attributes.map_state == IsViewable;
}

// Gives {0, 0} when the attributes cannot be read, and picture then captures an empty area.
std::pair<int, int> XSession::size(unsigned long window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return {0, 0};
  return {attributes.width, attributes.height};
}

std::string XSession::title(unsigned long window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

// Asks for only the first two 32-bit items of _NET_WM_ICON, which under the EWMH icon layout are
// the first image's width and height. Xlib hands format-32 data back as an array of long, which is
// why the values are read as long.
std::optional<std::pair<long, long>> XSession::icon_size(unsigned long window) {
  const Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
          Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<std::pair<long, long>> result;
  if (format == 32 && items == 2) {
    const auto* values = reinterpret_cast<const long*>(data);
    result = std::pair<long, long>(values[0], values[1]);
  }
  XFree(data);
  return result;
}

// Captures the window's full area with XGetImage. Each pixel is split with the image's channel
// masks, and red and green are shifted down by 16 and 8, giving three bytes per pixel, row by row.
// A failed capture returns an empty 0 x 0 picture.
WindowPicture XSession::picture(unsigned long window) {
  WindowPicture picture;
  const auto [width, height] = size(window);
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      picture.rgb[offset] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
      picture.rgb[offset + 1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
      picture.rgb[offset + 2] = static_cast<uint8_t>(pixel & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return picture;
}

void XSession::move_pointer(unsigned long window, int x, int y) {
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  // XTest moves the pointer in root coordinates, so the window-relative point is translated first;
  // a screen of -1 means the current screen.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
  XSync(display_, False);
}

// A step-long pause follows each of the pointer move, the button press and the button release, so
// the program sees them spaced apart in time rather than all at once.
void XSession::click(unsigned long window, int x, int y, std::chrono::milliseconds step) {
  move_pointer(window, x, y);
  std::this_thread::sleep_for(step);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(step);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(step);
}

// In X, button 5 is one notch of the wheel downwards, sent as a press and release per notch; the
// events are sent with no pauses between them.
void XSession::scroll_down(unsigned long window, int x, int y, int notches) {
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
  for (int notch = 0; notch < notches; ++notch) {
    XTestFakeButtonEvent(display_, 5, True, CurrentTime);
    XTestFakeButtonEvent(display_, 5, False, CurrentTime);
  }
  XSync(display_, False);
}

// The window is given the input focus first, because faked key events go to whichever window holds
// the focus.
void XSession::press_key(unsigned long window, const std::string& keysym_name) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name.c_str()));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

// After the release it pauses again for the same length of time, so a following key press does not
// arrive straight after it.
void XSession::hold_key(unsigned long window, const std::string& keysym_name, std::chrono::milliseconds hold) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name.c_str()));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(hold);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(hold);
}

// Sends the WM_DELETE_WINDOW client message that a window manager sends when the user closes a
// window, so the program receives an ordinary close request.
void XSession::request_close(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

void XSession::watch_root_requests() {
  // SubstructureNotify only: we see what is sent to a window manager without
  // becoming one (which would take SubstructureRedirect).
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

// Drains every event already queued, discarding the ones it does not keep. It keeps _NET_WM_STATE
// messages for this window that name the fullscreen state in either property slot, and records
// each one's first item, which under EWMH is the action: 0 remove, 1 add, 2 toggle. It sees such
// messages only after watch_root_requests has selected the root.
std::vector<long> XSession::fullscreen_requests(unsigned long window) {
  std::vector<long> requests;
  const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != ClientMessage || event.xclient.window != window || event.xclient.message_type != state) continue;
    if (static_cast<Atom>(event.xclient.data.l[1]) == fullscreen ||
        static_cast<Atom>(event.xclient.data.l[2]) == fullscreen) {
      requests.push_back(event.xclient.data.l[0]);
    }
  }
  return requests;
}

// The condition is checked before any time check, so a condition that is already true returns true
// even with a zero timeout. It returns false only after a check made once the deadline has passed
// has failed.
bool XSession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds poll) {
  const auto end = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

size_t differing_pixels(const WindowPicture& picture, const FrameBuffer& frame) {
  // A picture of the wrong size counts as differing in every pixel: FRAME_BYTES / 3 is the frame's
  // pixel count at three bytes per pixel.
  if (picture.width != FRAME_WIDTH || picture.height != FRAME_HEIGHT) return FRAME_BYTES / 3;
  size_t differing = 0;
  for (size_t i = 0; i < picture.rgb.size(); i += 3) {
    if (picture.rgb[i] != frame.pixels[i] || picture.rgb[i + 1] != frame.pixels[i + 1] ||
        picture.rgb[i + 2] != frame.pixels[i + 2]) {
      ++differing;
    }
  }
  return differing;
}

// Hashes the raw bytes, so pictures with identical contents get equal hashes; matching compares
// hashes only, not the pixels themselves.
size_t picture_hash(std::span<const uint8_t> rgb) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()));
}

// Runs frames 0 to to - 1 on a fresh machine. prepare runs once, just before frame prepare_at, and
// the typing is fed only from that frame on. Only frames from from onwards are hashed; last keeps
// the final rendered frame. For from 50 and to 60, the set holds frames 50 to 59 and last is frame
// 59.
ReferenceFrames reference_frames(const std::filesystem::path& os, const std::filesystem::path& amsdos,
                                 const std::function<void(Machine&)>& prepare, int prepare_at,
                                 std::optional<Autotype> typing, int from, int to) {
  Result<Machine> built = build_rom_machine(os, amsdos);
  EXPECT_TRUE(built.ok());
  ReferenceFrames reference{{}, {}, std::move(built).value()};
  for (int frame = 0; frame < to; ++frame) {
    if (frame == prepare_at && prepare) prepare(reference.machine);
    run_frame(reference.machine, frame >= prepare_at && typing ? &*typing : nullptr);
    if (frame < from) continue;
    render_screen(reference.machine, reference.last);
    reference.hashes.insert(picture_hash(reference.last.pixels));
  }
  return reference;
}

void expect_window_shows(XSession& x, unsigned long window, const ReferenceFrames& reference,
                         std::chrono::milliseconds timeout, const char* what) {
  WindowPicture picture;
  // Each poll captures the window again and succeeds as soon as its hash is in the reference set.
  // The last capture is kept so that a failure can report its size and how far it is from the last
  // reference frame.
  const bool shown = x.wait_until(
      [&] {
        picture = x.picture(window);
        return reference.hashes.contains(picture_hash(picture.rgb));
      },
      timeout);
  EXPECT_TRUE(shown) << what << ": the window never showed a reference frame; " << picture.width << " x "
                     << picture.height << ", " << differing_pixels(picture, reference.last)
                     << " pixels differ from the last reference frame";
}

}  // namespace corvina::test

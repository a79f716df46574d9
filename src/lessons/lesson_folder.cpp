// Finding the lessons folder beside the program, listing it, and a lesson by its name.
#include "lessons/lesson_folder.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/fault.hpp"
#include "files/message_text.hpp"
#include "files/output_file.hpp"

namespace divesim {
namespace {

namespace fs = std::filesystem;

// A heading is in the first lines of a lesson; this much of the file is read for it.
constexpr std::size_t heading_bytes = 8192;
// Titles are cut here in the listing, which shows one line a lesson.
constexpr std::size_t longest_listed_title = 100;

// Cuts the buffer to what was really read, so a short file leaves no zero bytes at its end, and a
// file that cannot be opened gives an empty text instead of a fault.
std::string start_of_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string text(heading_bytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return text;
}

std::string listed_title(const std::string& title) {
  std::string shown;
  for (const char c : title.substr(0, longest_listed_title)) {
    // Control characters become '?', so a title cannot break its line of the listing. Without the
    // cast, bytes from 0x80 up would be negative where char is signed, and the letters of UTF-8
    // text would turn into '?' as well.
    shown.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
  }
  return title.size() > longest_listed_title ? shown + "..." : shown;
}

}  // namespace

// Follows symbolic links to the real program, so a link to it from elsewhere still finds the
// lessons. For /usr/bin/divesim it tries /usr/share/divesim/lessons, then /usr/bin/lessons; a
// candidate that cannot be examined counts as absent.
std::optional<std::string> lessons_folder() {
  std::error_code error;
  const fs::path program = fs::canonical("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  const fs::path beside = program.parent_path();
  for (const fs::path& candidate :
       {beside.parent_path() / "share" / "divesim" / "lessons", beside / "lessons"}) {
    if (fs::is_directory(candidate, error)) {
      return candidate.string();
    }
  }
  return std::nullopt;
}

std::optional<LessonHeading> heading_of_file(const std::string& path) {
  return find_lesson_heading(start_of_file(path));
}

std::vector<Lesson> list_lessons(const std::string& folder) {
  std::vector<Lesson> lessons;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() != lesson_extension || !it->is_regular_file(error)) {
      continue;
    }
    lessons.push_back(
        {path.stem().string(), path.string(), lesson_heading(path.string(), start_of_file(path))});
  }
  // A failure to open the folder or to step through it ends the loop and is reported here, so a
  // partly read folder does not pass for a complete list.
  if (error) {
    throw Fault(Fault::Kind::failed,
                "cannot read the lessons in " + quoted_file_name(folder) + ": " + error.message());
  }
  // The directory gives its entries in no set order; sorting by name makes the listing the same
  // each time.
  std::sort(lessons.begin(), lessons.end(),
            [](const Lesson& a, const Lesson& b) { return a.name < b.name; });
  return lessons;
}

std::string lessons_listing() {
  const auto folder = lessons_folder();
  if (!folder) {
    throw Fault(Fault::Kind::failed,
                "no lessons folder: neither ../share/divesim/lessons nor lessons beside the "
                "program");
  }
  const std::vector<Lesson> lessons = list_lessons(*folder);
  std::size_t widest = 0;
  for (const Lesson& lesson : lessons) {
    widest = std::max(widest, lesson.name.size());
  }
  std::string text;
  for (const Lesson& lesson : lessons) {
    // Pads each name to the widest plus two blanks: with the widest at 9, a name of 4 gets 7. An
    // empty folder gives an empty text.
    text.append(lesson.name)
        .append(widest + 2 - lesson.name.size(), ' ')
        .append(listed_title(lesson.heading.title))
        .append("\n");
  }
  return text;
}

// An existing file wins over a lesson of the same name, and anything with a '/' is taken as a path
// and returned even if absent. Asking for the link's own status makes a dangling symbolic link
// count as existing too, so it is not mistaken for a lesson's name.
std::string replay_path_for(const std::string& given) {
  std::error_code error;
  if (given == standard_input_name || fs::exists(fs::symlink_status(given, error)) ||
      given.find('/') != std::string::npos) {
    return given;
  }
  std::string name = given;
  // The extension is optional: it is taken off here and put back below, so both forms find the
  // same file. A name that was nothing but the extension ends up empty and goes to the fault.
  if (name.ends_with(lesson_extension)) {
    name.resize(name.size() - lesson_extension.size());
  }
  if (const auto folder = lessons_folder(); folder && !name.empty()) {
    const fs::path lesson = fs::path(*folder) / (name + std::string(lesson_extension));
    if (fs::exists(lesson, error)) {
      return lesson.string();
    }
  }
  throw Fault(Fault::Kind::bad_input, "no file " + quoted_file_name(given) +
                                          " and no lesson of that name ('divesim --lessons' "
                                          "lists them)");
}

}  // namespace divesim

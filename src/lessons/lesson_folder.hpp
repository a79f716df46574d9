// The lessons that come with the program: where they are, their list, and a lesson by its name.
//
// The folder is found from the program's own file (/proc/self/exe, links followed): first
// ../share/divesim/lessons from the folder the program is in (an installed bin/divesim), then
// lessons beside the program (the build folder, where the build copies data/lessons).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lessons/lessons.hpp"

namespace divesim {

// The lessons folder, or nothing when neither place holds one.
std::optional<std::string> lessons_folder();

struct Lesson {
  std::string name;  // the file name without ".keys"
  std::string path;
  LessonHeading heading;
};

// The heading of the key log in `path` if it has one (a lesson's, or a log made one); nothing
// when it has none or cannot be read.
std::optional<LessonHeading> heading_of_file(const std::string& path);

// Every lesson in `folder` (its *.keys files), by name. Throws Fault: failed when the folder
// cannot be read, bad_input for a file without a lesson's heading.
std::vector<Lesson> list_lessons(const std::string& folder);

// What --lessons prints: one line a lesson, its name and its title, the titles aligned. Throws
// Fault (failed) when there is no lessons folder, and what list_lessons throws.
std::string lessons_listing();

// The file --replay plays for `given`: `given` itself when it is "-" (standard input), when a
// file of that name exists or when it names a folder on the way (a '/'), else the lesson of that
// name (with or without ".keys"). Throws Fault (bad_input) when there is neither.
std::string replay_path_for(const std::string& given);

}  // namespace divesim

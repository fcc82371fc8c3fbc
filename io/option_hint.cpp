// option_hint.cpp - the nearest option to a mistyped one, and options found among the names.
#include "io/option_hint.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "io/terminal_text.h"

// An option as compared: without its leading dashes or a value after '=', small letters.
static std::string compared_form(const char* option) {
  while (*option == '-') ++option;
  std::string form;
  for (; *option != '\0' && *option != '='; ++option) {
    const char c = *option;
    form += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return form;
}

// Edits from a to b: insertions, deletions, changes and swaps of two neighbours.
static std::size_t edits(const std::string& a, const std::string& b) {
  const std::size_t columns = b.size() + 1;
  const std::size_t rows = a.size() + 1;
  std::vector<std::size_t> d(rows * columns, 0);
  for (std::size_t i = 0; i < rows; ++i) d[i * columns] = i;
  for (std::size_t j = 0; j < columns; ++j) d[j] = j;
  for (std::size_t i = 1; i < rows; ++i) {
    for (std::size_t j = 1; j < columns; ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = d[(i - 1) * columns + j - 1] + change;
      if (d[(i - 1) * columns + j] + 1 < best) best = d[(i - 1) * columns + j] + 1;
      if (d[i * columns + j - 1] + 1 < best) best = d[i * columns + j - 1] + 1;
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1] &&
          d[(i - 2) * columns + j - 2] + 1 < best) {
        best = d[(i - 2) * columns + j - 2] + 1;
      }
      d[i * columns + j] = best;
    }
  }
  return d.back();
}

static bool is_known(const char* given, std::initializer_list<const char*> known) {
  for (const char* option : known) {
    if (std::strcmp(option, given) == 0) return true;
  }
  return false;
}

const char* nearest_option(const char* given, std::initializer_list<const char*> known) {
  const std::string typed = compared_form(given);
  if (typed.empty()) return nullptr;
  const char* nearest = nullptr;
  std::size_t nearest_score = 0;
  for (const char* option : known) {
    const std::string name = compared_form(option);
    std::size_t score;
    if (name == typed) {
      score = 0;
    } else if (name.compare(0, typed.size(), typed) == 0) {
      score = 1;
    } else {
      const std::size_t slips = edits(typed, name);
      if (slips > (name.size() >= 5 ? 2u : name.size() >= 3 ? 1u : 0u)) continue;
      score = 1 + slips;
    }
    if (nearest == nullptr || score < nearest_score) {
      nearest = option;
      nearest_score = score;
    }
  }
  return nearest;
}

std::string option_hint(const char* given, std::initializer_list<const char*> known) {
  if (is_known(given, known)) return {};
  // Typed by a person, or handed over by a script: shown so that it cannot steer the terminal.
  std::string hint = "no option " + terminal_text(given);
  if (const char* nearest = nearest_option(given, known)) {
    hint += std::string("; did you mean ") + nearest + "?";
  }
  return hint;
}

void note_options_after_names(const char* program, const char* const* names, int count,
                              std::initializer_list<const char*> placed, std::FILE* err) {
  // The first name is where the options ended, so it was in its place.
  for (int i = 1; i < count; ++i) {
    if (is_known(names[i], placed)) {
      std::fprintf(err, "%s: options go before the names: %s was taken as a file name\n",
                   program, names[i]);
    }
  }
}

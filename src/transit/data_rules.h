#pragma once
// The quiz's fixed rules about its data: names of points of interest that are asked differently
// or answered at a fixed stop, the stops kept out of a point's choices beside a right answer,
// the stops that always count as both a subway and a bus stop, and the names the subway-and-bus
// question asks from its list. The generators apply them and the packer checks the data
// against them, so both read them here.
#include <array>
#include <string_view>

namespace data_rules {

// A point whose name begins with `prefix` is asked under the name `asked_as`.
struct PointAskedAs {
  std::string_view prefix;
  std::string_view asked_as;
};
inline constexpr std::array<PointAskedAs, 1> points_asked_as{{
    {"durgin park", "original Durgin Park"},
}};

// A point whose name (as asked) begins with `prefix` is answered at `stop`, whatever its
// record says; a later rule wins over an earlier one.
struct PointAnsweredAt {
  std::string_view prefix;
  std::string_view stop;
};
inline constexpr std::array<PointAnsweredAt, 2> points_answered_at{{
    {"strawb", "hynes convention ctr/ica"},
    {"paul rev", "haymarket"},
}};

// Neighbouring stations that would make two right answers: with a right answer that begins
// with `right`, no choice may begin with `kept_out`. They work one way only.
struct NeighbourExclusion {
  std::string_view right;
  std::string_view kept_out;
};
inline constexpr std::array<NeighbourExclusion, 2> neighbour_exclusions{{
    {"hynes", "prud"},
    {"arlin", "copl"},
}};

// Stops that count as both a subway and a bus stop whatever their records say ("longwood
// avenuel" is stored so, and so matches no stop).
inline constexpr std::array<std::string_view, 5> always_both{
    "museum", "northeastern", "longwood avenuel", "south huntington", "fenwood road"};

// The B branch west of Kenmore, stops 12 to 28 of line 2, runs in the street beside the buses:
// a record of one of those stops counts as both.
inline constexpr int street_line = 2;
inline constexpr int street_first_stop = 12;
inline constexpr int street_last_stop = 28;

// The names the subway-and-bus question may ask in place of a drawn record (1..18), each with
// the answer that stands when no record has the name (True for both).
struct ListedStop {
  std::string_view name;
  bool both;
};
inline constexpr std::array<ListedStop, 18> listed_stops{{
    {"allston street", false},
    {"boston college", false},
    {"colburne", false},
    {"fordham rd", false},
    {"long avenue", false},
    {"mount hood", false},
    {"south street", false},
    {"summit", false},
    {"wallingford", false},
    {"warren", false},
    {"blandford street", true},
    {"babcock street", true},
    {"charles", false},
    {"government center", false},
    {"museum", false},
    {"pleasant", false},
    {"science park", false},
    {"state", false},
}};

// The name a point called `name` is asked under.
inline std::string_view asked_point_name(std::string_view name) {
  for (const PointAskedAs& r : points_asked_as)
    if (name.starts_with(r.prefix)) return r.asked_as;
  return name;
}

// The stop a point asked as `asked` is always answered at, or empty when no rule fixes it.
inline std::string_view fixed_point_stop(std::string_view asked) {
  std::string_view stop;
  for (const PointAnsweredAt& r : points_answered_at)
    if (asked.starts_with(r.prefix)) stop = r.stop;
  return stop;
}

// True if `choice` may not stand beside the right answer `right`.
inline bool kept_out_beside(std::string_view right, std::string_view choice) {
  for (const NeighbourExclusion& r : neighbour_exclusions)
    if (right.starts_with(r.right) && choice.starts_with(r.kept_out)) return true;
  return false;
}

// True if the stop called `name` always counts as both a subway and a bus stop.
inline bool is_always_both(std::string_view name) {
  for (std::string_view n : always_both)
    if (name == n) return true;
  return false;
}

// True if subway stop (line, stop) is one where the cars run in the street beside the buses.
inline bool runs_in_street(int line, int stop) {
  return line == street_line && stop >= street_first_stop && stop <= street_last_stop;
}

}  // namespace data_rules

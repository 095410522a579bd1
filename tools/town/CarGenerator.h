#pragma once
// The cars' bodies as template descriptions (content/templates/<car>.json, one per car of the
// catalog), made from a table of cars and five body classes so that a car's look is edited here
// and not in JSON. Each template starts from CarChassis (physics, seats, wheels, lights, effects
// and sounds stay there, the same for every car) and adds the `Shell`: the painted body, the
// glass cabin with its roof and pillars, bumpers, grille, head and tail lamps, mirrors, and what
// a class has of its own (a pickup's bed, an SUV's roof rails, a sports car's wing, a classic's
// chrome and round lamps).
//
// Car-local metres: x to the right, y up, z forward; the ground is y = 0 and the chassis' lights
// stand at z = ±2.16, so every body is 4.3 m long. `Shell/Paint` carries the car's paint colour.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tools {

class CarGenerator {
 public:
  enum class BodyClass { Saloon, Pickup, Suv, Sports, Classic };
  struct Car {
    std::string name;  ///< the catalog's class name, also the template's file name
    BodyClass body;
    float paint[3];    ///< RGB, 0..1
  };
  static const std::vector<Car>& cars();
  static nlohmann::ordered_json carTemplate(const Car& car);
};

}  // namespace tools

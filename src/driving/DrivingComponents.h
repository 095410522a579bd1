#pragma once
// Registers the driving component types for content descriptions (car templates, dashboards).
namespace driving {

void registerDrivingComponents();

}  // namespace driving

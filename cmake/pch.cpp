// Carries the precompiled Qt headers that the layer libraries share (cmake/LumoHelpers.cmake).

// The road suite's driver, compiled into this suite as well: the day drives the same window.
#include "app/road/road_driver.cpp"

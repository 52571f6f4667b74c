// The orders suite's fixture, compiled into this suite as well.
#include "app/orders/orders_fixture.cpp"

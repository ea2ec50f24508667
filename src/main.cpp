/*
 * Program entry point that hands all start-up work to vaskor::app_main.
 */
#include "app/app_main.hpp"

int main() {
    vaskor::app_main();
}

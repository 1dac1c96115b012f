/*
 * Runs standard_descriptors_start first, because control never comes back from kavrel_main.
 */
#include "driver/driver.h"
#include "dos/console.h"

int main(int argc, char** argv)
{
    standard_descriptors_start();
    kavrel_main(argc, argv);
}

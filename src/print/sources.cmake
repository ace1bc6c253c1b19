# Printing: the layout, the print dialog, the job.
farimg_sources(print
    BYTES print_layout.cpp
    EDGE print_dialog.cpp print_job.cpp print_export.cpp)

# The sample macro server, quenzel-sample.dll, into QUENZEL_SAMPLE_FOLDER, and
# its locale resource file, quenzel-sample.drx, into QUENZEL_SAMPLE_TEXTS_FOLDER
# (where the library looks for a bare name: beside quenzel.dll). Shared by the
# project's own build and by the sample's standalone CMakeLists.txt of the
# installed tree; QuenzelMacro.cmake must have been included.
quenzel_add_macro_server(quenzel_sample
    IDL SampleMacros.idl
    SOURCES SampleMacros.cpp
    RESOURCES SampleMacros.rc
    DEF SampleMacros.def
    OUTPUT_NAME quenzel-sample
    FOLDER ${QUENZEL_SAMPLE_FOLDER})

quenzel_add_locale_resource(quenzel_sample_texts
    RC SampleTexts.rc
    OUTPUT ${QUENZEL_SAMPLE_TEXTS_FOLDER}/quenzel-sample.drx)
add_dependencies(quenzel_sample quenzel_sample_texts)

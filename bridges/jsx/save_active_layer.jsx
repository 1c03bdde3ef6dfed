// Exports the selected layers (or the whole document) of the active document as a PNG file.
if (app.documents.length === 0)
    return "No document";
var previous = app.activeDocument;
var selected = [];
if (previous.layers.length > 1) {
    var target = new ActionReference();
    target.putProperty(stringIDToTypeID("property"), stringIDToTypeID("targetLayers"));
    target.putEnumerated(charIDToTypeID("Dcmn"), charIDToTypeID("Ordn"), charIDToTypeID("Trgt"));
    var state = executeActionGet(target);
    if (state.hasKey(stringIDToTypeID("targetLayers"))) {
        var list = state.getList(stringIDToTypeID("targetLayers"));
        for (var i = 0; i < list.count; i++)
            selected.push(list.getReference(i).getIndex());
    }
}
var source;
if (selected.length > 0) {
    var make = new ActionDescriptor();
    var documentClass = new ActionReference();
    documentClass.putClass(charIDToTypeID("Dcmn"));
    make.putReference(charIDToTypeID("null"), documentClass);
    var layers = new ActionReference();
    layers.putEnumerated(charIDToTypeID("Lyr "), charIDToTypeID("Ordn"), charIDToTypeID("Trgt"));
    make.putReference(charIDToTypeID("Usng"), layers);
    make.putInteger(charIDToTypeID("Vrsn"), 5);
    executeAction(charIDToTypeID("Mk  "), make, DialogModes.NO);
    source = app.activeDocument;
} else {
    source = previous.duplicate("vel_temp", false);
}
var limit = 2000;
var width = source.width.as("px");
var height = source.height.as("px");
if (%2 && (width > limit || height > limit)) {
    var size = new ActionDescriptor();
    if (width / height > 1)
        size.putUnitDouble(charIDToTypeID("Wdth"), charIDToTypeID("#Pxl"), limit);
    else
        size.putUnitDouble(charIDToTypeID("Hght"), charIDToTypeID("#Pxl"), limit);
    size.putBoolean(stringIDToTypeID("scaleStyles"), true);
    size.putBoolean(charIDToTypeID("CnsP"), true);
    size.putEnumerated(charIDToTypeID("Intr"), charIDToTypeID("Intp"), charIDToTypeID("Blnr"));
    executeAction(charIDToTypeID("ImgS"), size, DialogModes.NO);
}
var options = new ExportOptionsSaveForWeb();
options.format = SaveDocumentType.PNG;
options.PNG8 = false;
options.transparency = true;
options.includeProfile = true;
source.exportDocument(new File("%1"), ExportType.SAVEFORWEB, options);
source.close(SaveOptions.DONOTSAVECHANGES);
app.activeDocument = previous;

/* Ids of the "BMP Options" dialog, shared by the resource script and the code
 * that runs the dialog. Plain preprocessor definitions, so that the resource
 * compiler reads them too. */
#ifndef BMP_OPTIONS_DIALOG_IDS_H
#define BMP_OPTIONS_DIALOG_IDS_H

#define BMP_OPTIONS_DIALOG 101

/* The push buttons carry the system's OK and Cancel ids, so that Enter,
 * Escape and the close box reach them too. */
#define BMP_ID_OK 1
#define BMP_ID_CANCEL 2

/* One radio button per output depth: BMP_ID_DEPTH_FIRST + depth. */
#define BMP_ID_DEPTH_8 1000
#define BMP_ID_DEPTH_8RLE 1001
#define BMP_ID_DEPTH_16 1002
#define BMP_ID_DEPTH_24 1003
#define BMP_ID_DEPTH_32ALPHA 1004
#define BMP_ID_DEPTH_FIRST BMP_ID_DEPTH_8
#define BMP_ID_DEPTH_LAST BMP_ID_DEPTH_32ALPHA

#define BMP_ID_LABEL (-1)

#endif

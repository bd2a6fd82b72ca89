"""The exception the package raises for what the codec module refuses."""


class BmpError(ValueError):
    """A BMP the codec module refused, or a read or write it could not finish.

    ``code`` is the module's result code (``ERR_GENERIC``, ``ERR_END_OF_DATA``,
    ``ERR_OUT_OF_MEMORY``, ...) and ``str(error)`` the reason in plain words.
    """

    def __init__(self, code, reason):
        # Both go into args, so that the error survives pickling (a Dask
        # worker's failure reaches the client intact).
        super().__init__(code, reason)
        self.code = code
        self.reason = reason

    def __str__(self):
        return self.reason

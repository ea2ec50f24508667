// The button of the classic page: raised, white, labels as written.
import { Button, type ButtonProps } from '@mui/material';

export function ClassicButton({ sx, ...props }: ButtonProps) {
  return (
    <Button
      variant="contained"
      {...props}
      sx={[
        (theme) => ({
          backgroundColor: '#ffffffff',
          color: theme.palette.getContrastText('#ffffff'),
          textTransform: 'none',
          '&:hover': { backgroundColor: '#f0f0f0' },
        }),
        ...(Array.isArray(sx) ? sx : [sx]),
      ]}
    />
  );
}

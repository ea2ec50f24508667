// The profile details a signed-in user record may carry.

export interface ProfileFields {
  job_title?: string | null;
  photo?: string | null;
}

export interface MsProfile {
  jobTitle?: string;
  photo?: string;
}

export function msProfile(user: ProfileFields | null | undefined): MsProfile {
  const profile: MsProfile = {};
  if (user?.job_title !== undefined && user.job_title !== null) profile.jobTitle = user.job_title;
  if (user?.photo !== undefined && user.photo !== null) profile.photo = user.photo;
  return profile;
}
